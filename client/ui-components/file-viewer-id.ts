/** The two document viewers of the split view. */
export enum FileViewerId {
  primaryFileViewer = 'primary-file-viewer',
  secondaryFileViewer = 'secondary-file-viewer',
}
