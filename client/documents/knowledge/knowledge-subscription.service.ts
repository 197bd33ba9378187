import { Injectable, computed, effect, inject, signal, untracked } from '@angular/core';
import { firstValueFrom } from 'rxjs';
import * as z from 'zod/mini';

import { userAction } from '../../core/actions/user-action';
import { DeviceStore } from '../../core/device/device.store';
import { LoggerService } from '../../core/logging/logger.service';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import { syncServerUrl } from '../../core/sync-http/sync-server-url';
import type { User } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';

const id = z.union([z.number(), z.string()]);
const userKnowledgesSchema = z.object({
  groups: z.array(z.looseObject({ id, name: z.string() })),
  knowledges: z.array(z.looseObject({ id, name: z.string(), syncKnowledgeGroupId: id, isSubscribed: z.boolean() })),
});

export type KnowledgeId = z.infer<typeof id>;
export type UserKnowledges = z.infer<typeof userKnowledgesSchema>;
export type Knowledge = UserKnowledges['knowledges'][number];
export interface KnowledgeGroup {
  readonly id: KnowledgeId;
  readonly name: string;
  readonly knowledgeCount: number;
  readonly subscribeCount: number;
}

const subscribedIds = (list: UserKnowledges) => new Set(list.knowledges.filter((k) => k.isSubscribed).map((k) => k.id));

/**
 * The user's knowledge collections and their subscriptions, for one visit of the page. A switch
 * changes only once the server has said "ok"; failures change nothing and say nothing.
 */
@Injectable()
export class KnowledgeSubscriptionService {
  private readonly http = inject(SyncHttpService);
  private readonly users = inject(UserStore);
  private readonly device = inject(DeviceStore);
  private readonly logger = inject(LoggerService);

  private readonly list = signal<UserKnowledges | undefined>(undefined);
  private readonly initial = signal<ReadonlySet<KnowledgeId> | undefined>(undefined);
  private loads = 0;

  readonly selectedGroupId = signal<KnowledgeId | undefined>(undefined);

  readonly groups = computed<readonly KnowledgeGroup[] | undefined>(() => {
    const list = this.list();
    if (!list) return undefined;
    return list.groups.map(({ id, name }) => {
      const members = list.knowledges.filter((k) => k.syncKnowledgeGroupId === id);
      return { id, name, knowledgeCount: members.length, subscribeCount: members.filter((k) => k.isSubscribed).length };
    });
  });
  readonly selectedGroup = computed(() => this.groups()?.find((group) => group.id === this.selectedGroupId()));
  readonly knowledgesForSelectedGroup = computed<readonly Knowledge[]>(() => {
    const group = this.selectedGroupId();
    return group === undefined ? [] : (this.list()?.knowledges ?? []).filter((k) => k.syncKnowledgeGroupId === group);
  });
  readonly hasChangedSubscriptions = computed(() => {
    const initial = this.initial();
    const list = this.list();
    if (!initial || !list) return false;
    const current = subscribedIds(list);
    return current.size !== initial.size || [...initial].some((known) => !current.has(known));
  });

  constructor() {
    effect(() => {
      const user = this.users.currentUser();
      const deviceIdCode = this.device.deviceIdCode();
      untracked(() => void this.load(user, deviceIdCode));
    });
  }

  selectGroup(groupId: KnowledgeId): void {
    this.selectedGroupId.set(groupId);
  }

  /** A new visit: the next list loaded gives the initial subscriptions again. */
  restart(): void {
    this.initial.set(undefined);
    void this.load(this.users.currentUser(), this.device.deviceIdCode());
  }

  /** True when the server switched it and the list was loaded again. */
  private readonly switching = userAction(
    async (knowledgeId: KnowledgeId, subscribe: boolean) => {
      if (!(await this.updateSubscription(knowledgeId, subscribe))) throw new Error('The server did not take the switch.');
    },
    { context: 'KnowledgeSubscriptionService', failureKey: 'subscribeKnowledge.updateFailed' },
  );
  /** From the tap on a collection's switch until the server has answered. */
  readonly switchingSubscription = this.switching.busy;

  /** The tap on a collection's switch: one at a time; a switch the server did not take says so. */
  async toggleSubscription(knowledgeId: KnowledgeId, subscribe: boolean): Promise<void> {
    await this.switching.run(knowledgeId, subscribe);
  }

  async updateSubscription(knowledgeId: KnowledgeId, subscribe: boolean): Promise<boolean> {
    const user = this.users.currentUser();
    const reply = await this.post(user, this.device.deviceIdCode(), subscribe ? 'subscribeUser' : 'unsubscribeUser', {
      syncKnowledgeId: String(knowledgeId),
    });
    if (reply?.success !== true || reply.result !== 'ok') return false;
    // The switch counts at once: a user who leaves before the list is loaded again still gets the run.
    this.list.update((list) => list && { ...list, knowledges: list.knowledges.map((k) => (k.id === knowledgeId ? { ...k, isSubscribed: subscribe } : k)) });
    await this.load(user, this.device.deviceIdCode());
    return true;
  }

  private async load(user: User | null | undefined, deviceIdCode: string | undefined): Promise<void> {
    const load = ++this.loads;
    const reply = await this.post(user, deviceIdCode, 'getUserKnowledges', {});
    if (load !== this.loads || reply?.success !== true) return;
    const parsed = userKnowledgesSchema.safeParse(reply.result);
    if (!parsed.success) {
      this.logger.warn('KnowledgeSubscriptionService', 'Invalid knowledge list', parsed.error);
      return;
    }
    this.list.set(parsed.data);
    if (!this.initial()) this.initial.set(subscribedIds(parsed.data));
  }

  /** The server's reply, or undefined when nothing could be asked or the request failed. */
  private async post(
    user: User | null | undefined,
    deviceIdCode: string | undefined,
    action: string,
    fields: Record<string, string>,
  ): Promise<{ success?: unknown; result?: unknown } | undefined> {
    const device = user?.syncDevice;
    if (!device || !deviceIdCode) return undefined;
    try {
      return await firstValueFrom(
        this.http.doPostRequest<{ success?: unknown; result?: unknown }>(
          syncServerUrl(device.serverUrl ?? '', 'syncuserknowledge', action),
          { syncSecret: device.syncSecret, deviceIdCode, emailOrIdCode: '', ...fields },
        ),
      );
    } catch (error) {
      this.logger.warn('KnowledgeSubscriptionService', `${action} failed`, error);
      return undefined;
    }
  }
}
