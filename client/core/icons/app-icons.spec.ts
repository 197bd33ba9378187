import { describe, expect, it } from 'vitest';

import { registerAppIcons } from './app-icons';

type IconWindow = Window & { Ionicons?: { map?: Map<string, string> } };

// The icons templates may name without a download.
const EXPECTED = `shareOutline close searchOutline refreshOutline chevronBackOutline sunny homeOutline
  folderOutline personOutline sync pencilOutline starOutline documentsOutline clipboardOutline mapOutline
  checkmarkCircleOutline documentOutline chevronForwardOutline chevronDownOutline chevronUpOutline moon
  moonOutline warningOutline eyeOffOutline eyeOutline settingsOutline filterOutline personCircleOutline
  helpCircleOutline informationCircleOutline syncOutline logOutOutline closeOutline checkmarkOutline ellipse
  bookmark bookmarkOutline helpOutline closeCircleOutline cloudDownloadOutline cloudUploadOutline trashOutline
  star peopleOutline toggleSharp ellipsisHorizontal ellipsisHorizontalOutline ellipsisVertical play stop pause
  cloudOfflineOutline saveOutline sendOutline calendarOutline timeOutline attachOutline earthOutline
  checkmarkDoneOutline reloadOutline arrowDownOutline playCircleOutline`.split(/\s+/);

const hyphenated = (name: string) => name.replace(/[A-Z]/g, (capital) => `-${capital.toLowerCase()}`);

describe('registerAppIcons', () => {
  it('registers each icon under its name and its hyphenated form, with the same drawing', () => {
    registerAppIcons();
    const map = (window as IconWindow).Ionicons?.map ?? new Map<string, string>();

    expect(EXPECTED).toHaveLength(62);
    const missing = EXPECTED.filter((name) => !map.get(name)?.startsWith('data:image/svg+xml'));
    const unpaired = EXPECTED.filter((name) => map.get(hyphenated(name)) !== map.get(name));
    expect({ missing, unpaired }).toEqual({ missing: [], unpaired: [] });
  });
});
