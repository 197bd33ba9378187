import * as z from 'zod/mini';

import { invokeHost, listenHost } from '../core/host-bridge';
import { SerialChain } from '../core/store/serial-chain';
import { BaseGeolocationService } from './base-geolocation.service';
import type { GeolocationPermissionState, Location } from './location';

const LOCATION_EVENT = 'geolocation://location';
const POLL_MS = 1_000;
const ACKNOWLEDGE_ATTEMPTS = 3;
const CONTEXT = 'DesktopGeolocationService';

// The host writes a non-finite number as null.
const nativeLocationsSchema = z.array(
  z.object({
    sequence: z.int().check(z.positive()),
    timestamp: z.number(),
    latitude: z.nullable(z.number()),
    longitude: z.nullable(z.number()),
    accuracy: z.nullable(z.number()),
  }),
);

export function permissionStateOf(word: unknown): GeolocationPermissionState {
  if (word === 'allowed') return 'allowed';
  if (word === 'prompt-required') return 'notDetermined';
  return 'denied';
}

/**
 * Positions from the host's stream: the host numbers and keeps them until acknowledged; this
 * side pulls them on each event and once a second, hands each to the listeners and acknowledges
 * it only after every listener finished, so a missed event, a failing listener or a reload
 * loses none.
 */
export class DesktopGeolocationService extends BaseGeolocationService {
  private unlistenLocation: (() => void) | undefined;
  private locationBufferPoll: ReturnType<typeof setInterval> | undefined;
  private readonly locationDrainQueue = new SerialChain();
  private lastProcessedSequence = 0;
  private lastAcknowledgedSequence = 0;
  private checkingLocationAccess = false;

  protected override async checkReady(): Promise<void> {
    await this.queryAccess('check_location_access');
  }

  override async requestGeolocationPermission(): Promise<void> {
    if (this.geolocationPermissionState() === 'denied') {
      await invokeHost('open_location_settings');
      return;
    }
    await this.queryAccess('request_location_access', true);
  }

  protected override async startNativeGeolocation(): Promise<void> {
    await this.queryAccess('check_location_access');
    if (this.geolocationPermissionState() !== 'allowed') throw new Error('Geolocation is not ready.');
    if (this.unlistenLocation) return;
    this.lastProcessedSequence = 0;
    this.lastAcknowledgedSequence = 0;
    this.unlistenLocation = await listenHost(LOCATION_EVENT, () => void this.queueLocationBufferDrain());
    try {
      await invokeHost('start_location_stream');
      this.locationBufferPoll = setInterval(() => void this.queueLocationBufferDrain(), POLL_MS);
      await this.queueLocationBufferDrain();
    } catch (error) {
      this.endListening();
      this.logger.error(CONTEXT, 'Start location stream failed.', error);
      throw error;
    }
  }

  protected override async stopNativeGeolocation(): Promise<void> {
    try {
      await invokeHost('stop_location_stream');
      // What the host buffered before the stop still reaches the listeners.
      await this.queueLocationBufferDrain();
    } catch (error) {
      this.logger.error(CONTEXT, 'Stop location stream failed.', error);
    } finally {
      this.endListening();
    }
  }

  protected override async stopUnclaimedNativeStream(): Promise<void> {
    // The buffer stays: the next start of the stream empties it.
    await invokeHost('stop_location_stream');
  }

  protected override destroy(): void {
    super.destroy();
    this.endListening();
  }

  /** A second query while one runs is skipped: the state keeps the running one's answer. */
  private async queryAccess(command: string, passFailureOn = false): Promise<void> {
    if (this.checkingLocationAccess) return;
    this.checkingLocationAccess = true;
    try {
      this.setPermissionState(permissionStateOf(await invokeHost<unknown>(command)));
    } catch (error) {
      this.setPermissionState('denied');
      this.logger.error(CONTEXT, 'Geolocation ready check failed.', error);
      if (passFailureOn) throw error;
    } finally {
      this.checkingLocationAccess = false;
    }
  }

  private endListening(): void {
    if (this.locationBufferPoll !== undefined) clearInterval(this.locationBufferPoll);
    this.locationBufferPoll = undefined;
    this.unlistenLocation?.();
    this.unlistenLocation = undefined;
  }

  private queueLocationBufferDrain(): Promise<void> {
    return this.locationDrainQueue
      .run(() => this.drainLocationBuffer())
      .catch((error: unknown) => this.logger.error(CONTEXT, 'Drain location buffer failed.', error));
  }

  private async drainLocationBuffer(): Promise<void> {
    await this.acknowledgeProcessedLocations();
    for (;;) {
      const records = nativeLocationsSchema.parse(
        await invokeHost<unknown>('get_pending_locations', { afterSequence: this.lastProcessedSequence }),
      );
      if (records.length === 0) return;
      for (const record of records) {
        const location: Location = {
          timestamp: Number(record.timestamp),
          latitude: record.latitude ?? Number.NaN,
          longitude: record.longitude ?? Number.NaN,
          accuracy: record.accuracy,
        };
        // A listener's failure ends the drain before the record is marked: the next drain brings it again.
        await this.receiveLocation(location);
        this.lastProcessedSequence = record.sequence;
        await this.acknowledgeProcessedLocations();
      }
    }
  }

  private async acknowledgeProcessedLocations(): Promise<void> {
    if (this.lastAcknowledgedSequence >= this.lastProcessedSequence) return;
    const sequence = this.lastProcessedSequence;
    let failure: unknown;
    for (let attempt = 0; attempt < ACKNOWLEDGE_ATTEMPTS; attempt++) {
      try {
        await invokeHost('acknowledge_locations', { sequence });
        this.lastAcknowledgedSequence = sequence;
        return;
      } catch (error) {
        failure = error;
      }
    }
    throw failure;
  }
}
