import { TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, describe, expect, it } from 'vitest';

import { IconComponent } from './icon.component';

afterEach(() => document.querySelectorAll('tamorlink-ui-components-icon').forEach((element) => element.remove()));

// Its outline is stroked, its dot below is filled.
const ICON = '/assets/k3v3-icons-colourable/important-documents.svg';

async function render(style: Record<string, string>) {
  TestBed.configureTestingModule({ providers: [provideIonicAngular({ mode: 'md', animated: false })] });
  const fixture = TestBed.createComponent(IconComponent);
  fixture.componentRef.setInput('icon', ICON);
  fixture.componentRef.setInput('externalIcon', true);
  const host = fixture.nativeElement as HTMLElement;
  host.style.color = 'rgb(1, 2, 3)';
  for (const [name, value] of Object.entries(style)) host.style.setProperty(name, value);
  document.body.appendChild(host);
  await fixture.whenStable();
  const svg = () => host.querySelector('ion-icon')?.shadowRoot?.querySelector('svg') ?? null;
  await expect.poll(svg).not.toBeNull();
  const paint = (element: Element) => ({ stroke: getComputedStyle(element).stroke, fill: getComputedStyle(element).fill });
  return { outline: paint(svg()!.querySelector('path')!), dot: paint(svg()!.querySelector('circle')!) };
}

describe('an external icon', () => {
  it.each([
    {
      what: 'takes its strokes from --stroke-color and its filled parts from --fill-color',
      style: { '--stroke-color': 'rgb(200, 0, 0)', '--fill-color': 'rgb(0, 0, 200)' },
      outline: { stroke: 'rgb(200, 0, 0)', fill: 'none' },
      dot: { stroke: 'none', fill: 'rgb(0, 0, 200)' },
    },
    {
      what: 'takes only the stroke when only --stroke-color is set',
      style: { '--stroke-color': 'rgb(200, 0, 0)' },
      outline: { stroke: 'rgb(200, 0, 0)', fill: 'none' },
      dot: { stroke: 'none', fill: 'rgb(1, 2, 3)' },
    },
    {
      what: 'follows the text colour where no caller sets the properties',
      style: {},
      outline: { stroke: 'rgb(1, 2, 3)', fill: 'none' },
      dot: { stroke: 'none', fill: 'rgb(1, 2, 3)' },
    },
  ])('$what', async ({ style, outline, dot }) => {
    const painted = await render(style as Record<string, string>);

    expect(painted.outline).toEqual(outline);
    expect(painted.dot).toEqual(dot);
  });
});
