/**
 * One turn of the event loop for the long loops of a run. A zero-delay timer set from a timer's
 * own continuation is held back 4 ms by the browser once such timers nest five deep, as they do
 * through a run's loops; a message on a channel of its own is not held back.
 */
export function loopTurn(): Promise<void> {
  return new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(undefined);
  });
}
