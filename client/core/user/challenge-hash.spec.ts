import { describe, expect, it } from 'vitest';

import { challengeHash } from './challenge-hash';

// Computed once with the system's own bcrypt (libxcrypt through Python's crypt) and hashlib's MD5.
const VECTORS = [
  { password: 'secret', salt: '$2y$10$abcdefghijklmnopqrstuu', challenge: 'c0ffee42', hash: 'a0eb9671964cb73250b7776eb46d6026' },
  { password: 'Pässwort 1!', salt: '$2y$04$ZXhhbXBsZXNhbHRleGFtcGxl', challenge: '7f3a9b', hash: '2709dfd7350d1ddb687a81f90d51b778' },
  { password: ' spaced ', salt: '$2y$05$0123456789ABCDEFGHIJKL', challenge: 'X', hash: '67795caac885bfc2473c005d1e672995' },
  { password: '', salt: '$2y$04$abcdefghijklmnopqrstuu', challenge: 'chal', hash: '21dfd958e7f726743ac8c27ce837fce8' },
  // A salt already in "$2a$" form still yields the "$2y$" text the server compares.
  { password: 'secret', salt: '$2a$04$abcdefghijklmnopqrstuu', challenge: 'c0ffee42', hash: '866d3ed680af70d001c08b3fbcc1984f' },
];

describe('challengeHash', () => {
  it.each(VECTORS)('"$password" with $salt and challenge $challenge', async ({ password, salt, challenge, hash }) => {
    await expect(challengeHash(password, salt, challenge)).resolves.toBe(hash);
  });

  it('fails on a salt that is not a bcrypt salt', async () => {
    await expect(challengeHash('secret', 'not-a-salt', 'c')).rejects.toBeDefined();
  });
});
