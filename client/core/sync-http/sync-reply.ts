/** The sync server's reply; the transport hands it over unread and each caller judges it. */
export interface SyncReply<Result = unknown, Data = unknown> {
  /** The server accepted the request. */
  readonly success: boolean;
  /** The payload of most actions. */
  readonly result?: Result;
  /** The payload of the registration actions and of the stolen-device and depersonalisation checks. */
  readonly data?: Data;
  /** The server's message when `success` is false. */
  readonly backendError?: string;
  /** The error code of a refused request. */
  readonly code?: string;
}
