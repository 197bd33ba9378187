// The rules of the automatic synchronisation as pure functions over one snapshot of the inputs,
// so that timelines are tested without a clock or a run.
import type { UserProfile } from '../../core/user/user-profile';
import { sameUserProfile } from '../../core/user/user-profile';
import type { AutoSyncOptions, RemoteIdentityStatus } from '../../identity/identity.model';

export type StartupState = 'waiting' | 'requested' | 'handled';
export type AutoSyncTrigger = 'startup' | 'interval' | undefined;

/** What the rules read at one evaluation. */
export interface AutoSyncInputs {
  /** Milliseconds since the epoch. */
  readonly now: number;
  readonly identityStatus: RemoteIdentityStatus | undefined;
  readonly identityInitialized: boolean;
  readonly hasIdentity: boolean;
  readonly options: AutoSyncOptions | undefined;
  readonly profile: UserProfile | null;
  readonly hasUser: boolean;
  /** Milliseconds since the epoch; absent before the first synchronisation. */
  readonly lastSyncTime: number | undefined;
  readonly hasDeviceIdCode: boolean;
  readonly hasSyncDevice: boolean;
  /** 0 to 1; absent when the device reports none. */
  readonly batteryLevel: number | undefined;
  readonly syncRunning: boolean;
  readonly completion: number;
}

/** The profile and the run counter when the service was created. */
export interface CreationSnapshot {
  readonly profile: UserProfile | null;
  readonly completion: number;
}

export interface AnchorState {
  readonly anchor: number | undefined;
  readonly initialized: boolean;
  /** What the previous ready evaluation saw. */
  readonly wasRunning: boolean;
  readonly lastCompletion: number;
}

const isLoaded = (status: RemoteIdentityStatus | undefined) => status === 'resolved' || status === 'local';
const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const positive = (value: unknown): value is number => finite(value) && value > 0;

/** Seconds between interval runs; 0 switches them off. */
export function effectiveInterval(inputs: Pick<AutoSyncInputs, 'identityStatus' | 'hasUser' | 'options' | 'batteryLevel'>): number {
  const { interval, lowBatteryInterval, lowBatteryThreshold } = inputs.options ?? {};
  const lowBatteryRule =
    isLoaded(inputs.identityStatus) &&
    inputs.hasUser &&
    positive(interval) &&
    finite(lowBatteryInterval) &&
    positive(lowBatteryInterval * 60) &&
    positive(lowBatteryThreshold) &&
    lowBatteryThreshold <= 100;
  const level = inputs.batteryLevel;
  if (lowBatteryRule && finite(level) && level < lowBatteryThreshold / 100) return lowBatteryInterval * 60;
  return finite(interval) ? interval : 0;
}

export function nextStartupState(state: StartupState, inputs: AutoSyncInputs, creation: CreationSnapshot): StartupState {
  if (state === 'handled') return 'handled';
  if (
    creation.profile === null ||
    inputs.identityStatus === 'error' ||
    !sameUserProfile(inputs.profile, creation.profile) ||
    inputs.syncRunning ||
    inputs.completion !== creation.completion
  ) {
    return 'handled';
  }
  if (state === 'requested') return 'requested';
  if (!isLoaded(inputs.identityStatus)) return 'waiting';
  return inputs.options?.onAppStart === true ? 'requested' : 'handled';
}

export function initialAnchorState(creation: CreationSnapshot): AnchorState {
  return { anchor: undefined, initialized: false, wasRunning: false, lastCompletion: creation.completion };
}

/** The anchor from which the interval is counted, after one evaluation. */
export function nextAnchor(state: AnchorState, inputs: AutoSyncInputs): AnchorState {
  const ready = inputs.identityInitialized && inputs.hasIdentity && inputs.hasUser;
  if (!ready) return { ...state, anchor: undefined };
  const seen = { wasRunning: inputs.syncRunning, lastCompletion: inputs.completion, initialized: true };
  if (!positive(inputs.options?.interval)) return { ...seen, anchor: undefined };
  if (inputs.syncRunning || state.wasRunning || inputs.completion !== state.lastCompletion) return { ...seen, anchor: inputs.now };
  if (state.anchor !== undefined) return { ...seen, anchor: state.anchor };
  const last = inputs.lastSyncTime;
  const anchor = state.initialized || last === undefined ? inputs.now : Math.min(last, inputs.now);
  return { ...seen, anchor };
}

export function triggerOf(inputs: AutoSyncInputs, startup: StartupState, anchor: number | undefined, ownRun: boolean): AutoSyncTrigger {
  if (inputs.identityStatus === 'error') return undefined;
  if (ownRun || inputs.syncRunning) return undefined;
  if (startup === 'requested') return inputs.hasDeviceIdCode && inputs.hasSyncDevice ? 'startup' : undefined;
  const interval = effectiveInterval(inputs);
  if (anchor === undefined || !(interval > 0)) return undefined;
  return Math.max(0, (inputs.now - anchor) / 1000) >= interval ? 'interval' : undefined;
}
