// A small sync server for client tests of the login, behind a stand-in for SyncHttpService:
// it answers the registration, session and login calls from its own state, checks the
// challenge hash itself and records every call with its fields in order.
import bcrypt from 'bcryptjs';
import SparkMD5 from 'spark-md5';
import { Observable, defer } from 'rxjs';

import { HttpStatusError } from '../../core/diagnostics/host-fetch-with-diagnostics';
import { isUsableSessionId } from '../../core/sync-http/session-login';
import type { SyncHttpService } from '../../core/sync-http/sync-http.service';
import type { FormFields } from '../../core/sync-http/form-encoding';

export interface FakeCall {
  readonly url: string;
  /** The action: the path after the backend base, or the path itself. */
  readonly action: string;
  readonly fields: readonly (readonly [string, string])[];
}

export interface FakeServerUser {
  readonly loginName: string;
  readonly password: string;
  readonly reply: Record<string, unknown>;
}

/** What the test lets an action answer instead; `undefined` keeps the server's own answer. */
export type Override = (fields: Record<string, string>) => unknown;

const BASE = '/capsules/syncmanager/backend/';
// bcrypt's cheapest cost keeps the tests quick; the client takes the cost from the salt.
const SALT = '$2y$04$abcdefghijklmnopqrstuu';

export class FakeSyncServer {
  readonly calls: FakeCall[] = [];
  /** The session ids that became the header, as the real transport takes them. */
  readonly sessionIds: string[] = [];
  registrationPassword = 'reg-pass';
  syncSecret = 'secret-1';
  deviceId: unknown = 41;
  users: FakeServerUser[] = [{ loginName: 'ann@tamor-sync.test', password: 'pw', reply: { userId: 7, userName: 'Ann', userGroup: 'crew', userEmail: 'ann@tamor-sync.test', userLang: 'de', customerId: 3 } }];
  readonly overrides = new Map<string, Override>();
  private challenges = 0;
  private challenge: string | undefined;

  /** The transport the services under test get. */
  readonly http: Pick<SyncHttpService, 'doPostRequest' | 'setSessionId'> = {
    setSessionId: (id) => {
      if (isUsableSessionId(id)) this.sessionIds.push(id);
    },
    doPostRequest: <T>(url: string, fields: FormFields) =>
      defer(async () => this.answer(url, fields) as T) as Observable<T>,
  };

  private async answer(url: string, given: FormFields): Promise<unknown> {
    const pairs = Symbol.iterator in given ? [...(given as Iterable<readonly [string, unknown]>)] : Object.entries(given);
    const fields = pairs.map(([key, value]) => [key, String(value)] as const);
    const path = new URL(url).pathname;
    const action = path.startsWith(BASE) ? path.slice(BASE.length) : path;
    this.calls.push({ url, action, fields });
    const form = Object.fromEntries(fields);
    const override = this.overrides.get(action)?.(form);
    if (override instanceof Error) throw override;
    if (override !== undefined) return override;
    switch (action) {
      case 'syncregisterng/checkPassword':
        return form['password'] === this.registrationPassword ? { success: true } : { success: false, backendError: 'Invalid registration password' };
      case 'syncregisterng/preRegisterDevice':
        return form['password'] === this.registrationPassword
          ? { success: true, data: { syncSecret: this.syncSecret, deviceId: this.deviceId } }
          : { success: false, backendError: 'Invalid registration password' };
      case 'ionicsync/login':
        return form['syncSecret'] === this.syncSecret ? { success: true, result: `session-${this.calls.length}` } : { success: false, backendError: 'Unknown sync device' };
      case '/backend/user/getLoginData':
        if (!this.users.some((user) => user.loginName === form['email'])) return { success: false, backendError: 'Unknown user' };
        this.challenge = `challenge-${++this.challenges}`;
        return { success: true, result: { bcryptSalt: SALT, challenge: this.challenge } };
      case 'syncpersonalization/login': {
        const user = this.users.find((candidate) => candidate.loginName === form['loginName']);
        const challenge = this.challenge;
        this.challenge = undefined;
        if (!user || !challenge || form['registrationPassword'] !== this.syncSecret) return { success: false };
        const hashed = (await bcrypt.hash(user.password, SALT.replace('$2y$', '$2a$'))).replace('$2a$', '$2y$');
        return form['passwordHash'] === SparkMD5.hash(hashed + challenge) ? { success: true, result: user.reply } : { success: false };
      }
      default:
        throw new HttpStatusError(404, 'Not Found');
    }
  }

  /** The calls of one action, each as its field list. */
  fieldsOf(action: string): (readonly (readonly [string, string])[])[] {
    return this.calls.filter((call) => call.action === action).map((call) => call.fields);
  }
}
