#!/usr/bin/env bash
# The real program prints a 5-line order's 80 mm receipt, its 75 mm QR label
# and its A4 invoice to PDF files without a dialog, then the sales report
# (and exports it as CSV) and the receipt again from the order's drawer; each file is named after its
# document, the second receipt beside the first. The paper sizes, page
# counts and texts are checked (the report's order number, date and time with
# their "-" and ":"), the report is printed on white, and the files and a
# picture of each page are kept.
#
#   print_smoke.sh <qs_shell_probe> <pictures folder>
# Run it as: dbus-run-session -- on_display.sh bash print_smoke.sh ...
set -uo pipefail
probe=$1
pictures=$2
source "$(dirname "$0")/common.sh"

out=$work/out
mkdir -p "$out" "$pictures"
sed "s|@OUT@|$out|" "$(dirname "$0")/print_driver.js" >"$work/driver.js"
QS_PROBE_PRINT_FOLDER=$out QS_PROBE_SAVE_FOLDER=$out "$probe" "$work/driver.js" >"$log" 2>&1 &
pid=$!
# Tells the page's driver how many prints are on disk whole (printed-<n>.txt),
# so that it starts each print once the one before has been written.
count_whole() {
  local n=0 f
  for f in "$out"/*.pdf; do
    [ -e "$f" ] && pdfinfo "$f" >/dev/null 2>&1 && n=$((n + 1))
  done
  echo "$n"
}
(
  seen=0
  while [ -d "$out" ] && [ ! -e "$out/done.txt" ] && [ ! -e "$out/error.txt" ]; do
    whole=$(count_whole)
    while [ "$seen" -lt "$whole" ]; do
      seen=$((seen + 1))
      echo ok >"$out/printed-$seen.txt"
    done
    sleep 0.1
  done
) &

wait_for 600 test -e "$out/done.txt" -o -e "$out/error.txt" || fail "the page did not finish printing"
[ -e "$out/error.txt" ] && fail "the page's driver: $(cat "$out/error.txt")"
number=$(sed -n 1p "$out/order.txt")
total=$(sed -n 2p "$out/order.txt")
[[ $number =~ ^ORD-[0-9]{6}$ ]] || fail "order number '$number'"

# Page size in points, as pdfinfo writes it ("226.772 x 512.4 pts").
page_size() { pdfinfo "$1" | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p'; }
pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
mm() { awk -v pt="$1" 'BEGIN { printf "%.0f", pt * 25.4 / 72 }'; }
check() {  # check <file> <width mm> <height mm or "any"> <pages or "any"> <texts...>
  local file=$1 width=$2 height=$3 count=$4
  shift 4
  [ -s "$file" ] || fail "$file was not printed"
  read -r w h <<<"$(page_size "$file")"
  [ "$(mm "$w")" = "$width" ] || fail "$file is $(mm "$w") mm wide, not $width"
  [ "$height" = any ] || [ "$(mm "$h")" = "$height" ] || fail "$file is $(mm "$h") mm high, not $height"
  [ "$count" = any ] || [ "$(pages "$file")" = "$count" ] || fail "$file has $(pages "$file") pages, not $count"
  local text
  text=$(pdftotext -layout "$file" -)
  for t in "$@"; do
    grep -qF -- "$t" <<<"$text" || fail "$file lacks '$t'"
  done
  echo "$(basename "$file"): $(mm "$w") x $(mm "$h") mm, $(pages "$file") page(s)"
}
receipt=$out/Receipt-$number.pdf
reprint="$out/Receipt-$number (2).pdf"
# The last print is read whole, as is every other one.
whole() { test -s "$reprint" && for f in "$out"/*.pdf; do pdfinfo "$f" >/dev/null 2>&1 || return 1; done; }
wait_for 120 whole || fail "five whole prints expected, got: $(ls "$out")"
cp "$out"/*.pdf "$pictures"/
check "$receipt" 80 any 1 "$number" "$total" "GRAND TOTAL" "DELIVERY: 2030-01-15"
check "$out/Label-$number.pdf" 75 any 1 "#$number" "Total Qty: 5 pcs"
check "$out/Invoice-$number.pdf" 210 297 1 "TAX INVOICE" "$number" "$total"
check "$out/Report-sales.pdf" 210 297 any "Sales Report" "Walk-in" "Totals:" "$number" "$(date +%Y-%m-%d)"
# The report's text keeps the ":" of its times, and it is printed on white.
pdftotext "$out/Report-sales.pdf" - | grep -qE 'Generated on: .*[0-9]:[0-9]{2}:[0-9]{2}' ||
  fail "the report's generation time lost its colons"
check "$reprint" 80 any 1 "$number" "PAY METHOD: CASH"
# The report's CSV: its columns in the order of the report's records.
header=$(head -1 "$out/sales_report.csv" | tr -d '\r')
expected='"id","order_number","customer_name","order_date","subtotal","surcharge_amount","discount_amount","tax_amount","delivery_charge","grand_total","status","payment_status"'
[ "$header" = "$expected" ] || fail "the sales report's CSV header is $header"
echo "sales_report.csv: columns in the report's order"

for form in "$receipt:receipt" "$out/Label-$number.pdf:label" "$out/Invoice-$number.pdf:invoice" \
  "$out/Report-sales.pdf:report"; do
  pdftoppm -png -r 110 "${form%:*}" "$pictures/${form##*:}"
done
corner=$(convert "$pictures/report-1.png" -format '%[pixel:p{5,5}]' info:)
[ "$corner" = white ] || [ "$corner" = 'srgb(255,255,255)' ] || fail "the report is printed on $corner, not on white"
echo "Report-sales.pdf: its order number, date and time in its text, on white"
echo "pictures in $pictures"
