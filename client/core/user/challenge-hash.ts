import bcrypt from 'bcryptjs';
import SparkMD5 from 'spark-md5';

/**
 * The password proof the sync server checks: bcrypt with the server's salt, MD5 of that hash
 * followed by the server's one-time challenge. The server writes its salts in PHP's "$2y$"
 * form, which the bcrypt library only knows as "$2a$" (the same algorithm), and compares
 * against the "$2y$" form.
 */
export async function challengeHash(password: string, bcryptSalt: string, challenge: string): Promise<string> {
  const salt = bcryptSalt.startsWith('$2y$') ? `$2a$${bcryptSalt.slice(4)}` : bcryptSalt;
  const hashed = await bcrypt.hash(password, salt);
  const serverForm = hashed.startsWith('$2a$') ? `$2y$${hashed.slice(4)}` : hashed;
  return SparkMD5.hash(serverForm + challenge);
}
