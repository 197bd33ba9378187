import { AutoSyncService } from '../../sync/auto/auto-sync.service';
import { ChangePasswordModalService } from '../../identity/change-password/change-password-modal.service';
import { DeviceStolenCheckStore } from '../../sync/stolen/device-stolen-check.store';
import { DriveAdvisoryStore } from '../../drive/advisory/drive-advisory.store';
import { KeepAwakeService } from '../window/keep-awake.service';
import { RideStore } from '../../geolocation/ride.store';
import { UnclaimedStreamService } from '../../geolocation/unclaimed-stream.service';

/**
 * The long-running services the first page does not wait for, in the order they are created once
 * it is drawn. They come in a chunk of their own: their code and their start (stored rides,
 * timers, the first requests) would otherwise hold up the first frame. A page that needs one
 * earlier creates it itself.
 */
export const LATER_CLIENT_SERVICES = [
  RideStore,
  UnclaimedStreamService,
  KeepAwakeService,
  AutoSyncService,
  DriveAdvisoryStore,
  ChangePasswordModalService,
  DeviceStolenCheckStore,
] as const;
