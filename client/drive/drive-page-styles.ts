// Styles the drive pages share: their header controls, their configuration forms and the page column.

/** The toolbar under the page header: title and start/stop buttons. */
export const DRIVE_CONTROLS_STYLES = `
  .drive-controls {
    --background: var(--ion-color-dark-contrast);
    --min-height: 64px;
    padding: 6px 16px 0;
  }
  .row {
    display: flex;
    align-items: center;
    gap: 16px;
  }
  .title {
    font-size: 24px;
    font-weight: bold;
  }
  ion-icon {
    color: var(--ion-color-light);
  }
`;

/**
 * A scrolling column of inputs on the light background. Its element is a div holding the form group,
 * never a <form>: WebKitGTK keeps a removed form element, and everything in it, until the page
 * reloads, so every visit of a page with a form would stay in memory.
 */
export const DRIVE_CONFIG_STYLES = `
  .config {
    display: flex;
    flex-direction: column;
    gap: 16px;
    padding: 16px;
    overflow-y: auto;
    height: 100%;
    box-sizing: border-box;
  }
  .config > * {
    background: var(--ion-color-light);
    border-radius: 4px;
    padding: 0 16px 4px;
  }
`;

/** The page's column inside the right and bottom safe-area insets; its last part takes the rest. */
export const DRIVE_PAGE_STYLES = `
  .column {
    display: flex;
    flex-direction: column;
    height: 100%;
    padding-right: var(--ion-safe-area-right, 0);
    padding-bottom: var(--ion-safe-area-bottom, 0);
    box-sizing: border-box;
  }
  .column > :last-child {
    flex: 1;
    min-height: 0;
  }
`;
