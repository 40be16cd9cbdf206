export const CUSTOMER_IMPORT_TEMPLATE = [
  'Name,Mobile,Email,Area,Type,Opening Balance',
  'Ahmed Ali,+971 50 123 4567,ahmed@example.com,Al Barsha,Regular,250.00',
  'Fatima Khan,+971 55 765 4321,,Deira,VIP,0',
].join('\n');

export const CUSTOMER_SAMPLE_FILE = [
  'Name,Mobile,Alternate Mobile,Email,Address,Area,Type,Opening Balance',
  'Ahmed Ali,+971 50 123 4567,+971 4 123 4567,ahmed@example.com,Villa 12 Street 5,Al Barsha,VIP,150.00',
  'Fatima Khan,+971 55 765 4321,,fatima@example.com,Flat 301 Tower B,Deira,Regular,0.00',
]
  .map((line) => `${line}\n`)
  .join('');
