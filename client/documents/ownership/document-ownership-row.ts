import * as z from 'zod/mini';

/** One user scope's uses of one stored document. */
export interface DocumentOwnershipRow {
  readonly checksum: string;
  /** "<userId>_<customerId>". */
  readonly scope: string;
  readonly usageCount: number;
}

export const documentOwnershipRowSchema = z.object({
  checksum: z.string(),
  scope: z.string(),
  usageCount: z.int(),
});

export const documentOwnershipRowsSchema = z.array(documentOwnershipRowSchema);
