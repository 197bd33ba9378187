export { AlertBoxComponent, type AlertBoxVariant } from './alert-box/alert-box.component';
export { CardComponent } from './card/card.component';
export { ColListComponent } from './col-list/col-list.component';
export { FileViewerId } from './file-viewer-id';
export { IconComponent } from './icon/icon.component';
export { PageHeaderButtonsComponent, type PageHeaderButtonsContext, type PageHeaderButtonsSlot } from './page-header/page-header-buttons.component';
export { PageHeaderComponent } from './page-header/page-header.component';
export { TemplateNameDirective, templatesByName } from './template-name/template-name.directive';
export { TickerComponent } from './ticker/ticker.component';
