/** Edge of the stored-nowhere preview pictures. */
export const THUMBNAIL_PX = 64;

/** A 64 × 64 PNG of a picture, scaled to fit and centred; nothing for content that is no picture or fails to load. */
export function imageThumbnail(data: string): Promise<string | undefined> {
  if (!data.startsWith('data:image/')) return Promise.resolve(undefined);
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => {
      try {
        const canvas = document.createElement('canvas');
        canvas.width = THUMBNAIL_PX;
        canvas.height = THUMBNAIL_PX;
        const context = canvas.getContext('2d');
        const width = image.naturalWidth;
        const height = image.naturalHeight;
        if (!context || width === 0 || height === 0) return resolve(undefined);
        const scale = Math.min(THUMBNAIL_PX / width, THUMBNAIL_PX / height);
        const drawnWidth = width * scale;
        const drawnHeight = height * scale;
        context.drawImage(image, (THUMBNAIL_PX - drawnWidth) / 2, (THUMBNAIL_PX - drawnHeight) / 2, drawnWidth, drawnHeight);
        resolve(canvas.toDataURL('image/png'));
      } catch {
        resolve(undefined);
      }
    };
    image.onerror = () => resolve(undefined);
    image.src = data;
  });
}
