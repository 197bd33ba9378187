export { SyncDeviceMigration } from '../../identity/sync-device-migration';
