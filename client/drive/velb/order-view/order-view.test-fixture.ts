// The order store, lead service and dialogs as the order view's tests see them: actions and alerts recorded.
import { type Provider, signal } from '@angular/core';

import { DialogService } from '../../../core/dialogs/dialog.service';
import { DigitalOrderVelbLeadService, type VelbOrderStep } from '../digital-order-velb-lead.service';
import { DigitalOrderVelbStore } from '../digital-order-velb.store';
import type { DigitalOrderList } from '../order-list';

export function fakeOrderWorld(list?: DigitalOrderList, selected = 0) {
  const calls: string[] = [];
  const orderList = signal(list);
  const selectedOrderIndex = signal(selected);
  const pending = signal(false);
  const record = (what: string) => async (id: string) => calls.push(`${what} ${id}`) > 0;
  const steps = { acknowledgeRoute: record('acknowledge'), markCompleted: record('complete'), markUncompleted: record('uncomplete') };
  const providers: Provider[] = [
    {
      provide: DigitalOrderVelbStore,
      useValue: {
        orderList,
        selectedOrderIndex,
        cssStyle: signal(list?.usedStyling ?? ''),
        isLeadingTrainDriver: signal(list?.userRole === 'LeadingTrainDriver'),
        selectOrder: (index: number) => selectedOrderIndex.set(index),
        ...steps,
      },
    },
    { provide: DigitalOrderVelbLeadService, useValue: { pending, step: (step: VelbOrderStep, id: string) => steps[step](id) } },
    { provide: DialogService, useValue: { infoAlert: async (key: string) => void calls.push(`alert ${key}`) } },
  ];
  return { providers, calls, orderList, selectedOrderIndex, pending };
}
