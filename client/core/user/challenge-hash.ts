/**
 * The password proof the sync server checks: bcrypt with the server's salt, MD5 of that hash
 * followed by the server's one-time challenge. The server writes its salts in PHP's "$2y$"
 * form, which the bcrypt library only knows as "$2a$" (the same algorithm), and compares
 * against the "$2y$" form. Both libraries load with the first proof, not with the start.
 */
export async function challengeHash(password: string, bcryptSalt: string, challenge: string): Promise<string> {
  const [{ default: bcrypt }, { default: SparkMD5 }] = await Promise.all([import('bcryptjs'), import('spark-md5')]);
  const hashed = await bcrypt.hash(password, bcryptSalt.replace('$2y$', () => '$2a$'));
  const serverForm = hashed.replace('$2a$', () => '$2y$');
  return SparkMD5.hash(serverForm + challenge);
}
