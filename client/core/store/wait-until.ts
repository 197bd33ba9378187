/**
 * Resolves once the condition holds, checking at once and then every `interval` ms; rejects with
 * "Timeout exceeded" when it still fails after `timeout` ms. A condition that throws rejects the
 * promise, so a caller's await always settles.
 */
export function waitUntil(condition: () => boolean, timeout = 1000, interval = 50): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    const start = Date.now();
    const check = (): void => {
      try {
        if (condition()) {
          resolve();
        } else if (Date.now() - start > timeout) {
          reject(new Error('Timeout exceeded'));
        } else {
          setTimeout(check, interval);
        }
      } catch (error) {
        reject(error);
      }
    };
    check();
  });
}
