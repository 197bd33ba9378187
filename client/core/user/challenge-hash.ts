import bcrypt from 'bcryptjs';
import SparkMD5 from 'spark-md5';

/**
 * The password proof the sync server checks: bcrypt with the server's salt, MD5 of that hash
 * followed by the server's one-time challenge. The server writes its salts in PHP's "$2y$"
 * form, which the bcrypt library only knows as "$2a$" (the same algorithm), and compares
 * against the "$2y$" form.
 */
export async function challengeHash(password: string, bcryptSalt: string, challenge: string): Promise<string> {
  const hashed = await bcrypt.hash(password, bcryptSalt.replace('$2y$', () => '$2a$'));
  const serverForm = hashed.replace('$2a$', () => '$2y$');
  return SparkMD5.hash(serverForm + challenge);
}
