import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { NEVER, Observable, Subject, of, throwError } from 'rxjs';
import { describe, expect, it, vi } from 'vitest';

import { DeviceStore } from '../../core/device/device.store';
import { ToastService } from '../../core/dialogs/toast.service';
import { LoggerService } from '../../core/logging/logger.service';
import { SynchronizationService } from '../../sync/synchronization.service';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import type { User } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { KnowledgeSubscriptionService } from './knowledge-subscription.service';
import { SubscribeKnowledgePage } from './subscribe-knowledge.page';
import { DriveStore } from '../../drive/drive.store';
import { idleDriveStatus } from '../../drive/drive-store.test-fixture';

const user: User = { id: 1, syncDevice: { serverUrl: 'sync.tamor-sync.test', syncSecret: 's-1' } };

/** A server holding one group of five collections, two subscribed. */
function server() {
  const subscribed = new Set([11, 12]);
  const calls: { action: string; fields: Record<string, unknown> }[] = [];
  let toggleReply: (() => Observable<unknown>) | undefined;
  let listReply: (() => Observable<unknown>) | undefined;
  const list = () => ({
    success: true,
    result: {
      groups: [{ id: 1, name: 'North' }, { id: 2, name: 'Empty' }],
      knowledges: [11, 12, 13, 14, 15].map((id) => ({ id, name: `K${id}`, syncKnowledgeGroupId: 1, isSubscribed: subscribed.has(id) })),
    },
  });
  const http = {
    doPostRequest: (url: string, fields: Record<string, unknown>) => {
      const action = url.split('/').at(-1) ?? '';
      calls.push({ action, fields });
      if (action === 'getUserKnowledges') return listReply?.() ?? of(list());
      if (toggleReply) return toggleReply();
      const id = Number(fields['syncKnowledgeId']);
      if (action === 'subscribeUser') subscribed.add(id);
      else subscribed.delete(id);
      return of({ success: true, result: 'ok' });
    },
  };
  return {
    http,
    calls,
    subscribed,
    answerToggles: (reply: () => Observable<unknown>) => (toggleReply = reply),
    answerLists: (reply: () => Observable<unknown>) => (listReply = reply),
  };
}

function setUp(options: { currentUser?: User | null; deviceIdCode?: string } = {}) {
  const currentUser = 'currentUser' in options ? options.currentUser : user;
  const deviceIdCode = 'deviceIdCode' in options ? options.deviceIdCode : 'dev-1';
  const fake = server();
  const startSynchronizationAfterCurrent = vi.fn(async () => undefined);
  const warn = vi.fn();
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      provideRouter([]),
      KnowledgeSubscriptionService,
      { provide: SyncHttpService, useValue: fake.http },
      { provide: UserStore, useValue: { currentUser: signal(currentUser) } },
      { provide: DeviceStore, useValue: { deviceIdCode: signal(deviceIdCode) } },
      { provide: DriveStore, useValue: idleDriveStatus() },
      { provide: SynchronizationService, useValue: { startSynchronizationAfterCurrent } },
      { provide: LoggerService, useValue: { warn, error: vi.fn(), info: vi.fn(), debug: vi.fn() } },
    ],
  });
  return { fake, startSynchronizationAfterCurrent, warn };
}

async function loadedService() {
  const context = setUp();
  const service = TestBed.inject(KnowledgeSubscriptionService);
  TestBed.tick();
  await vi.waitFor(() => expect(service.groups()).toBeDefined());
  service.selectGroup(1);
  return { ...context, service };
}

describe('KnowledgeSubscriptionService', () => {
  it('lists groups with their counts and asks with the device credential and code', async () => {
    const { service, fake } = await loadedService();
    expect(service.groups()).toEqual([
      { id: 1, name: 'North', knowledgeCount: 5, subscribeCount: 2 },
      { id: 2, name: 'Empty', knowledgeCount: 0, subscribeCount: 0 },
    ]);
    expect([service.selectedGroup()?.name, service.knowledgesForSelectedGroup().length]).toEqual(['North', 5]);
    expect(fake.calls[0]).toEqual({ action: 'getUserKnowledges', fields: { syncSecret: 's-1', deviceIdCode: 'dev-1', emailOrIdCode: '' } });
  });

  it.each([
    { name: 'no user', user: null, code: 'dev-1' },
    { name: 'no sync device', user: { id: 1 }, code: 'dev-1' },
    { name: 'no device code', user, code: undefined },
  ])('asks nothing with $name', async ({ user: who, code }) => {
    const { fake } = setUp({ currentUser: who, deviceIdCode: code });
    TestBed.inject(KnowledgeSubscriptionService);
    TestBed.tick();
    await new Promise((turn) => setTimeout(turn, 0));
    expect(fake.calls).toEqual([]);
  });

  it.each([
    { name: 'a refusal', reply: () => of({ success: false }) },
    { name: 'a failure', reply: () => throwError(() => new Error('HTTP 500')) },
    { name: 'garbage', reply: () => of({ success: true, result: { groups: 'x' } }) },
    { name: 'no object', reply: () => of('x') },
  ])('shows no groups after $name', async ({ reply }) => {
    const { fake } = setUp();
    fake.answerLists(reply);
    const service = TestBed.inject(KnowledgeSubscriptionService);
    TestBed.tick();
    await vi.waitFor(() => expect(fake.calls.length).toBe(1));
    await new Promise((turn) => setTimeout(turn, 0));
    expect(service.groups()).toBeUndefined();
  });

  it.each([
    { name: '"ok" reloads and switches', reply: undefined, switched: true, reloads: 1 },
    { name: 'another result does not', reply: () => of({ success: true, result: 'OK' }), switched: false, reloads: 0 },
    { name: 'a refusal does not', reply: () => of({ success: false, result: 'ok' }), switched: false, reloads: 0 },
    { name: 'a failure does not', reply: () => throwError(() => new Error('HTTP 500')), switched: false, reloads: 0 },
    { name: 'no reply object does not', reply: () => of(null), switched: false, reloads: 0 },
  ])('a toggle: $name', async ({ reply, switched, reloads }) => {
    const { service, fake } = await loadedService();
    if (reply) fake.answerToggles(reply);
    const result = await service.updateSubscription(13, true);
    const subscribed = service.knowledgesForSelectedGroup().find((k) => k.id === 13)?.isSubscribed;
    expect([result, subscribed, fake.calls.filter((c) => c.action === 'getUserKnowledges').length - 1]).toEqual([switched, switched, reloads]);
    expect(fake.calls[1]).toEqual({ action: 'subscribeUser', fields: { syncSecret: 's-1', deviceIdCode: 'dev-1', emailOrIdCode: '', syncKnowledgeId: '13' } });
  });

  it('a second tap on a switch while the first is on its way sends nothing; a switch not taken says so and is logged', async () => {
    const { service, fake } = await loadedService();
    const toasts: string[] = [];
    const errors: string[] = [];
    TestBed.inject(ToastService).showErrorMessage = async (header: string) => void toasts.push(header);
    (TestBed.inject(LoggerService).error as ReturnType<typeof vi.fn>).mockImplementation((_: string, text: string) => errors.push(text));
    const answer = new Subject<unknown>();
    fake.answerToggles(() => answer);

    const first = service.toggleSubscription(13, true);
    expect(service.switchingSubscription()).toBe(true);
    await service.toggleSubscription(13, true);
    answer.next({ success: true, result: 'refused' });
    answer.complete();
    await first;

    expect(fake.calls.filter((c) => c.action === 'subscribeUser')).toHaveLength(1);
    expect([toasts, errors]).toEqual([['subscribeKnowledge.updateFailed'], ['Action failed: subscribeKnowledge.updateFailed']]);
  });

  it.each<{ name: string; toggles: [number, boolean][]; changed: boolean }>([
    { name: 'nothing switched', toggles: [], changed: false },
    { name: 'one subscribed', toggles: [[13, true]], changed: true },
    { name: 'one unsubscribed', toggles: [[11, false]], changed: true },
    { name: 'subscribed and unsubscribed again', toggles: [[13, true], [13, false]], changed: false },
    { name: 'one swapped for another', toggles: [[11, false], [13, true]], changed: true },
  ])('changed subscriptions with $name: $changed', async ({ toggles, changed }) => {
    const { service } = await loadedService();
    for (const [id, subscribe] of toggles) await service.updateSubscription(id, subscribe);
    expect(service.hasChangedSubscriptions()).toBe(changed);
  });
});

describe('SubscribeKnowledgePage', () => {
  it.each([
    { name: 'after a change starts a synchronisation', toggle: true, starts: 1 },
    { name: 'without a change starts none', toggle: false, starts: 0 },
  ])('leaving $name', async ({ toggle, starts }) => {
    const { startSynchronizationAfterCurrent } = setUp();
    const fixture = TestBed.createComponent(SubscribeKnowledgePage);
    const service = fixture.debugElement.injector.get(KnowledgeSubscriptionService);
    await vi.waitFor(() => expect(service.groups()).toBeDefined());
    if (toggle) await service.updateSubscription(13, true);
    fixture.componentInstance.ionViewWillLeave();
    fixture.destroy();
    expect(startSynchronizationAfterCurrent).toHaveBeenCalledTimes(starts);
  });

  it('leaving right after a switch, before the list is loaded again, still starts a synchronisation', async () => {
    const { startSynchronizationAfterCurrent, fake } = setUp();
    const fixture = TestBed.createComponent(SubscribeKnowledgePage);
    const service = fixture.debugElement.injector.get(KnowledgeSubscriptionService);
    await vi.waitFor(() => expect(service.groups()).toBeDefined());
    fake.answerLists(() => NEVER);
    void service.updateSubscription(13, true);
    await vi.waitFor(() => expect(fake.calls.filter((c) => c.action === 'getUserKnowledges').length).toBe(2));
    fixture.componentInstance.ionViewWillLeave();
    fixture.destroy();
    expect(startSynchronizationAfterCurrent).toHaveBeenCalledTimes(1);
  });

  it('logs a refused start instead of leaving it unhandled', async () => {
    const { startSynchronizationAfterCurrent, warn } = setUp();
    startSynchronizationAfterCurrent.mockRejectedValue(new Error('Synchronization is already running'));
    const fixture = TestBed.createComponent(SubscribeKnowledgePage);
    const service = fixture.debugElement.injector.get(KnowledgeSubscriptionService);
    await vi.waitFor(() => expect(service.groups()).toBeDefined());
    await service.updateSubscription(13, true);
    fixture.destroy();
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith('SubscribeKnowledgePage', 'Synchronization not started', expect.any(Error)));
  });

  it('a new visit of a kept page takes new initial subscriptions', async () => {
    const { startSynchronizationAfterCurrent } = setUp();
    const fixture = TestBed.createComponent(SubscribeKnowledgePage);
    const service = fixture.debugElement.injector.get(KnowledgeSubscriptionService);
    await vi.waitFor(() => expect(service.groups()).toBeDefined());
    await service.updateSubscription(13, true);
    fixture.componentInstance.ionViewWillLeave();
    fixture.componentInstance.ionViewWillEnter();
    await vi.waitFor(() => expect(service.hasChangedSubscriptions()).toBe(false));
    fixture.componentInstance.ionViewWillLeave();
    expect(startSynchronizationAfterCurrent).toHaveBeenCalledTimes(1);
  });
});
