// Ionic's Angular parts, taken from the package's separate modules instead of its one index: the
// bundler puts every module that a chunk's modules import into that chunk or one it loads first,
// and the index imports each form component (input, select, date picker, text area, toggle, check
// box, search bar), so importing it from the first page put them all into the first chunk. The
// client imports Ionic from here; those seven come from their own modules,
// `ionic-standalone-part/directives/<name>`, in the pages that use them. The path
// `ionic-standalone-part/*` (tsconfig.json) takes the types from the package's declarations and
// the code from its esm2022 modules, which the build's `esm2022` condition makes the package's
// only copy.
export {
  IonAccordion,
  IonAccordionGroup,
  IonApp,
  IonAvatar,
  IonBadge,
  IonButton,
  IonButtons,
  IonCard,
  IonCardContent,
  IonCardHeader,
  IonChip,
  IonCol,
  IonContent,
  IonFooter,
  IonGrid,
  IonHeader,
  IonInfiniteScroll,
  IonInfiniteScrollContent,
  IonInputPasswordToggle,
  IonItem,
  IonItemDivider,
  IonItemGroup,
  IonItemOption,
  IonItemOptions,
  IonItemSliding,
  IonLabel,
  IonList,
  IonListHeader,
  IonMenu,
  IonMenuButton,
  IonMenuToggle,
  IonNote,
  IonProgressBar,
  IonRow,
  IonSelectOption,
  IonSpinner,
  IonSplitPane,
  IonTitle,
  IonToolbar,
} from 'ionic-standalone-part/directives/proxies';
export { IonIcon } from 'ionic-standalone-part/directives/icon';
export { IonRouterOutlet } from 'ionic-standalone-part/navigation/router-outlet';
export { IonRouterLink } from 'ionic-standalone-part/navigation/router-link-delegate';
export { IonModal } from 'ionic-standalone-part/overlays/modal';
export { IonPopover } from 'ionic-standalone-part/overlays/popover';
export { provideIonicAngular } from 'ionic-standalone-part/providers/ionic-angular';
export { AlertController } from 'ionic-standalone-part/providers/alert-controller';
export { LoadingController } from 'ionic-standalone-part/providers/loading-controller';
export { ModalController } from 'ionic-standalone-part/providers/modal-controller';
export { ToastController } from 'ionic-standalone-part/providers/toast-controller';
export { IonicRouteStrategy } from '@ionic/angular/common';
