// Small PDFs for tests, made with pdf-lib: every page shows its number in large type.
import { PDFDocument, PDFName, PDFString, StandardFonts } from 'pdf-lib';

export interface NumberedPdfOptions {
  /** Extra text on a page, by 0-based index. */
  readonly texts?: Readonly<Record<number, string>>;
  /** A link on the first page to this URL. */
  readonly link?: string;
}

export async function numberedPdf(pages: number, options: NumberedPdfOptions = {}): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.HelveticaBold);
  for (let index = 0; index < pages; index++) {
    const page = pdf.addPage([595, 842]);
    page.drawText(`Seite ${index + 1}`, { x: 60, y: 700, size: 72, font });
    const text = options.texts?.[index];
    if (text) page.drawText(text, { x: 60, y: 600, size: 24, font });
  }
  if (options.link) {
    const first = pdf.getPage(0);
    const link = pdf.context.register(
      pdf.context.obj({
        Type: 'Annot',
        Subtype: 'Link',
        Rect: [60, 500, 400, 560],
        Border: [0, 0, 0],
        A: { Type: 'Action', S: 'URI', URI: PDFString.of(options.link) },
      }),
    );
    first.node.set(PDFName.of('Annots'), pdf.context.obj([link]));
  }
  return pdf.save();
}

/** A blob URL of the bytes, as the webview would load a stored file. */
export function blobUrl(bytes: Uint8Array, type = 'application/pdf'): string {
  return URL.createObjectURL(new Blob([bytes as BlobPart], { type }));
}
