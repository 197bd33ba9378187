import type { SynchronizationProgress } from '../progress/progress-record';

/** A download a quarter done: one of four documents, 512 of 2,048 bytes. */
export const DOWNLOAD_PROGRESS: SynchronizationProgress = {
  taskDescription: 'syncTask.DocumentDownloadTask',
  totalFileCount: 4,
  currentFileCount: 1,
  totalByteCount: 2048,
  currentByteCount: 512,
  currentFileLabel: 'Fahrplan.pdf',
  currentFilePercentage: 25,
  downloadSpeed: 1024,
  timeRemaining: 1.5,
};
