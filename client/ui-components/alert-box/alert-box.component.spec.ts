import { TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { beforeAll, describe, expect, it } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { AlertBoxComponent, AlertBoxVariant } from './alert-box.component';

beforeAll(() => registerAppIcons());

async function render(inputs: { variant: AlertBoxVariant; allowClose?: boolean; description?: string }) {
  TestBed.configureTestingModule({ providers: [provideIonicAngular({ mode: 'md', animated: false })] });
  const fixture = TestBed.createComponent(AlertBoxComponent);
  fixture.componentRef.setInput('title', 'Login failed');
  for (const [name, value] of Object.entries(inputs)) fixture.componentRef.setInput(name, value);
  const closed: number[] = [];
  fixture.componentInstance.closeAlert.subscribe(() => closed.push(1));
  await fixture.whenStable();
  const box = (fixture.nativeElement as HTMLElement).querySelector<HTMLElement>('[role="alert"]')!;
  return { fixture, box, closed };
}

describe('AlertBoxComponent', () => {
  it.each([
    { variant: 'success', icon: 'checkmark-outline' },
    { variant: 'danger', icon: 'warning-outline' },
    { variant: 'warning', icon: 'warning-outline' },
  ] as const)('$variant shows $icon and its colours', async ({ variant, icon }) => {
    const { box } = await render({ variant });

    expect(box.querySelector<HTMLIonIconElement>('.alert-box-icon')?.name).toBe(icon);
    expect(box.classList).toContain(`alert-box-${variant}`);
  });

  it('without allowClose has no close icon', async () => {
    const { box } = await render({ variant: 'danger' });

    expect(box.querySelector('.alert-box-close')).toBeNull();
  });

  it('with allowClose emits closeAlert on the close icon', async () => {
    const { box, closed } = await render({ variant: 'danger', allowClose: true });
    const close = box.querySelector<HTMLIonIconElement>('.alert-box-close')!;

    expect(close.name).toBe('close-outline');
    close.click();
    expect(closed).toEqual([1]);
  });

  it('shows title and description as text', async () => {
    const { box } = await render({ variant: 'warning', description: '<i>Server</i> unreachable' });

    expect(box.querySelector('.alert-box-title')?.textContent).toBe('Login failed');
    expect(box.querySelector('.alert-box-description')?.textContent).toBe('<i>Server</i> unreachable');
    expect(box.querySelector('i')).toBeNull();
  });
});
