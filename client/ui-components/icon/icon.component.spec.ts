import { TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { beforeAll, describe, expect, it } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { IconComponent } from './icon.component';

beforeAll(() => registerAppIcons());

describe('IconComponent', () => {
  it.each([
    { icon: '/assets/k3v3-icons/open-menu-outline.svg', externalIcon: true, src: '/assets/k3v3-icons/open-menu-outline.svg', name: undefined },
    { icon: 'home-outline', externalIcon: false, src: undefined, name: 'home-outline' },
    { icon: undefined, externalIcon: true, src: undefined, name: undefined },
    { icon: '', externalIcon: false, src: undefined, name: undefined },
  ])('icon $icon, external $externalIcon', async ({ icon, externalIcon, src, name }) => {
    TestBed.configureTestingModule({ providers: [provideIonicAngular({ mode: 'md', animated: false })] });
    const fixture = TestBed.createComponent(IconComponent);
    fixture.componentRef.setInput('icon', icon);
    fixture.componentRef.setInput('externalIcon', externalIcon);
    await fixture.whenStable();
    const host = fixture.nativeElement as HTMLElement;
    const shown = host.querySelectorAll('ion-icon');

    expect(shown.length).toBe(icon ? 1 : 0);
    expect(shown[0]?.src).toBe(src);
    expect(shown[0]?.name).toBe(name);
  });
});
