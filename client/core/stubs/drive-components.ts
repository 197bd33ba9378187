// Stand-ins: replaced when drive mode lands (the QXB order). They show nothing; the frame places them already.
import { ChangeDetectionStrategy, Component } from '@angular/core';

@Component({
  selector: 'tamorlink-ui-components-digital-order-qxb-iframe',
  template: '',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DigitalOrderQxbIframeComponent {}

@Component({
  selector: 'tamorlink-ui-components-digital-order-qxb-container',
  template: '',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DigitalOrderQxbContainerComponent {}
