// Every test run gets an in-memory IndexedDB, as the webview has one: localForage decides on its
// driver when it is loaded, so this must come before any test imports it.
import 'fake-indexeddb/auto';
