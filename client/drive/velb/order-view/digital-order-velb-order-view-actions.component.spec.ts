import { TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../../core/ionic/ionic';
import { describe, expect, it } from 'vitest';

import { provideTextsAsKeys } from '../../../testing/texts-as-keys';
import type { DigitalOrderStatus } from '../order-list';
import { DigitalOrderVelbOrderViewActionsComponent } from './digital-order-velb-order-view-actions.component';
import { fakeOrderWorld } from './order-view.test-fixture';

async function render(status: DigitalOrderStatus, confirmEnabled?: boolean) {
  const { providers, calls, pending } = fakeOrderWorld();
  TestBed.configureTestingModule({ providers: [provideIonicAngular({ mode: 'md', animated: false }), provideTextsAsKeys(), ...providers] });
  const fixture = TestBed.createComponent(DigitalOrderVelbOrderViewActionsComponent);
  fixture.componentRef.setInput('order', { id: 'o1', contentHtml: '', status, isRevoked: false });
  if (confirmEnabled !== undefined) fixture.componentRef.setInput('confirmEnabled', confirmEnabled);
  await fixture.whenStable();
  const element = fixture.nativeElement as HTMLElement;
  const button = () => element.querySelector<HTMLIonButtonElement>('ion-button')!;
  const press = async () => {
    button().click();
    await fixture.whenStable();
  };
  return { fixture, element, button, press, calls, pending };
}

describe('VLB order actions', () => {
  it.each<[DigitalOrderStatus, boolean | undefined, string, string, string]>([
    ['New', undefined, 'velb-order-confirm', '', 'acknowledge o1'],
    ['AcknowledgementReset', true, 'velb-order-confirm', '', 'acknowledge o1'],
    ['New', false, 'velb-order-confirm', '', 'alert digitalOrderVelb.order.reviewRequired'],
    ['Acknowledged', undefined, 'velb-order-archive', 'digitalOrderVelb.order.receptionConfirmed', 'complete o1'],
    ['Completed', false, 'velb-order-undo', 'digitalOrderVelb.order.done', 'uncomplete o1'],
  ])('%s, confirm enabled %s: %s beside "%s" does %s', async (status, enabled, id, state, call) => {
    const { element, button, press, calls } = await render(status, enabled);
    expect(element.querySelectorAll('ion-button')).toHaveLength(1);
    expect(button().id).toBe(id);
    expect(element.querySelector('.state')?.textContent?.trim() ?? '').toBe(state);
    await press();
    expect(calls).toEqual([call]);
  });

  it('an unread order\'s button looks unavailable to assistive technology but stays pressable, and follows the reading', async () => {
    const { button, fixture } = await render('New', false);
    // The button moves the attribute to its inner button when it loads.
    const announced = async () => {
      await expect.poll(() => button().shadowRoot?.querySelector('button')).toBeTruthy();
      return button().shadowRoot!.querySelector('button')!.getAttribute('aria-disabled');
    };
    expect(button().classList).toContain('review-required');
    expect(await announced()).toBe('true');
    expect(button().disabled).toBe(false);
    fixture.componentRef.setInput('confirmEnabled', true);
    await fixture.whenStable();
    expect(button().classList).not.toContain('review-required');
    expect(await announced()).toBe('false');
    fixture.componentRef.setInput('confirmEnabled', false);
    await fixture.whenStable();
    expect(await announced()).toBe('true');
  });

  it.each<DigitalOrderStatus>(['New', 'Acknowledged', 'Completed'])('%s: the button is disabled while a lead request is under way', async (status) => {
    const { button, pending, fixture } = await render(status);
    pending.set(true);
    await fixture.whenStable();
    expect(button().disabled).toBe(true);
  });
});
