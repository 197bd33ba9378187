// Crew forms of the demo server, under two customer groups. Together they use every field type;
// the vehicle fault report is published in versions 1 and 2 side by side. The irregularity report
// has a text id and a decimal version, as some servers number their forms.

const field = (identifier, type, label, extra = {}) => ({ identifier, type, label, columnWidth: 1, ...extra });
const half = { columnWidth: 0.5 };

const faultReportV1 = {
  groups: [
    {
      name: 'Fahrzeug',
      identifier: 'vehicle',
      fields: [
        field('hint', 'displayfield', 'Hinweis', { defaultValue: 'Bitte jede Störung sofort melden, auch wenn sie behoben wurde.' }),
        field('number', 'textfield', 'Fahrzeugnummer', { required: true, placeHolder: 'z. B. 94 80 0423 001-2', ...half }),
        field('mileage', 'numberfield', 'Kilometerstand', { placeHolder: 'km', ...half }),
        field('date', 'datefield', 'Datum der Störung', { required: true, ...half }),
        field('time', 'timefield', 'Uhrzeit', { ...half }),
      ],
    },
    {
      name: 'Störung',
      identifier: 'fault',
      fields: [
        field('severity', 'combobox', 'Schwere', {
          required: true,
          placeHolder: 'Bitte wählen',
          options: [
            { name: 'Gering – Weiterfahrt möglich', value: 'low' },
            { name: 'Mittel – Werkstatt nötig', value: 'medium' },
            { name: 'Schwer – Fahrzeug abgestellt', value: 'high' },
          ],
        }),
        field('description', 'textarea', 'Beschreibung', { required: true, placeHolder: 'Was ist passiert?' }),
        field('outOfService', 'checkbox', 'Fahrzeug außer Betrieb genommen'),
      ],
    },
  ],
};

const faultReportV2 = {
  groups: [
    ...faultReportV1.groups,
    {
      name: 'Nachweise',
      identifier: 'evidence',
      fields: [
        field('photos', 'fileupload', 'Fotos', { multiple: true }),
        field('divider', 'fieldcontainer', 'Bestätigung'),
        field('signature', 'signaturepad', 'Unterschrift Triebfahrzeugführer', { required: true }),
      ],
    },
  ],
};

const handover = {
  groups: [
    {
      name: 'Übergabe',
      identifier: 'handover',
      fields: [
        field('train', 'textfield', 'Zugnummer', { required: true, ...half }),
        field('station', 'textfield', 'Übergabebahnhof', { ...half }),
        field('date', 'datefield', 'Datum', { ...half }),
        field('time', 'timefield', 'Uhrzeit', { required: true, ...half }),
        field('brakeTest', 'checkbox', 'Bremsprobe durchgeführt', { defaultValue: true }),
        field('notes', 'textarea', 'Besonderheiten'),
        field('report', 'fileupload', 'Bremszettel'),
        field('signature', 'signaturepad', 'Unterschrift übernehmender Triebfahrzeugführer'),
      ],
    },
  ],
};

const irregularity = {
  groups: [
    {
      name: 'Meldung',
      identifier: 'report',
      fields: [
        field('kind', 'combobox', 'Art', {
          options: [
            { name: 'Signalstörung', value: 'signal' },
            { name: 'Bahnübergang', value: 'crossing' },
            { name: 'Personen im Gleis', value: 'persons' },
          ],
        }),
        field('km', 'numberfield', 'Streckenkilometer', { defaultValue: '0', ...half }),
        field('delay', 'numberfield', 'Verspätung in Minuten', { ...half }),
        field('what', 'textarea', 'Beobachtung', { required: true }),
      ],
    },
  ],
};

/** The definitions, each published to both demo users. */
export function demoForms(userIds = [1001, 1002]) {
  const publishedTo = [...userIds];
  return [
    { id: 101, version: 1, name: 'Fahrzeugstörungsmeldung', customer: 'Fahrzeugtechnik', formData: faultReportV1, publishedTo },
    { id: 101, version: 2, name: 'Fahrzeugstörungsmeldung', customer: 'Fahrzeugtechnik', formData: faultReportV2, publishedTo },
    { id: 102, version: 1, name: 'Übergabeprotokoll', customer: 'Betrieb', formData: handover, publishedTo },
    { id: 'F-103', version: '1.1', name: 'Meldung einer Unregelmäßigkeit', customer: 'Betrieb', formData: irregularity, publishedTo },
  ];
}
