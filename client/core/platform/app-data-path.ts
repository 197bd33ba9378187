import { APP_DATA_DIRECTORY, invokeHost } from '../host-bridge';

interface FileInfo {
  readonly isFile: boolean;
}

/**
 * The absolute path of a file inside the application data folder. Only plain relative paths
 * are accepted, so no caller can reach outside the folder through this function.
 */
export async function resolveAppDataPath(relativePath: string): Promise<string> {
  if (/^[/\\]/.test(relativePath) || /^[a-zA-Z]:/.test(relativePath)) {
    throw new Error('Absolute paths are not allowed.');
  }
  const parts = relativePath.split(/[/\\]+/);
  if (parts.includes('..')) {
    throw new Error('Only relative app data paths are allowed.');
  }
  const segments = parts.filter((part) => part !== '' && part !== '.');
  if (segments.length === 0) {
    throw new Error('Path must not be empty.');
  }
  const folder = await appDataFolder();
  // Joined here, not by the host: the segments are plain names by now, and a synchronisation
  // asks for thousands of paths.
  const separator = folder.includes('/') || !folder.includes('\\') ? '/' : '\\';
  const base = folder.endsWith(separator) ? folder.slice(0, -1) : folder;
  return [base, ...segments].join(separator);
}

let folderAnswer: Promise<string> | undefined;

/** The folder does not move while the client runs: asked once, again only after a failure. */
function appDataFolder(): Promise<string> {
  folderAnswer ??= invokeHost<string>('plugin:path|resolve_directory', { directory: APP_DATA_DIRECTORY }).catch((error: unknown) => {
    folderAnswer = undefined;
    throw error;
  });
  return folderAnswer;
}

/** Whether a regular file exists at the relative path; a failed query counts as no. */
export async function appDataFileExists(relativePath: string): Promise<boolean> {
  const path = await resolveAppDataPath(relativePath);
  try {
    const info = await invokeHost<FileInfo>('plugin:fs|stat', { path });
    return info.isFile === true;
  } catch {
    return false;
  }
}
