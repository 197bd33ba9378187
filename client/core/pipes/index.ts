export * from './doc-file-display-name.pipe';
export * from './duration-time.pipe';
export * from './file-size.pipe';
export * from './highlight-search-term.pipe';
export * from './initials.pipe';
export * from './translatable-title.pipe';
