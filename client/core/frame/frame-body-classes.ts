export interface FrameBars {
  readonly hasMessages: boolean;
  readonly velbOrderRunning: boolean;
  readonly advisoryRunning: boolean;
}

/**
 * The body classes that tell pages a bar lies below them, so that they drop the bottom safe-area
 * spacing the bar already gives.
 */
export function frameBodyClasses({ hasMessages, velbOrderRunning, advisoryRunning }: FrameBars): Record<string, boolean> {
  return {
    'no-content-bottom-safe-area': hasMessages || velbOrderRunning || advisoryRunning,
    'ticker-or-advisory-active': hasMessages || advisoryRunning,
    'advisory-active': advisoryRunning,
    'no-bottom-safe-area': advisoryRunning,
  };
}
