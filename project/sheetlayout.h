#pragma once

#include <QList>
#include <QPair>

class QPrintDialog;

// The order of a folded booklet. A sheet side is a pair (a, b): the left half of spread a on the
// left of the sheet, the right half of spread b on its right; -1 leaves that half empty.
namespace SheetLayout {

// The sheet sides of a book of `spreads` spreads in printing order: the covers first, then the
// inner pages paired from the outermost inwards, the sheet fronts before the sheet backs.
QList<QPair<int, int>> bookletSheets(int spreads);

// The last page the print dialog offers: the number of sheet sides, an odd spread count rounded up.
int lastPrintPage(int spreads);

// Sets the print dialog up for the booklet: range 1 to lastPrintPage, only "all pages" selectable.
void setUpPrintDialog(QPrintDialog& dialog, int spreads);

} // namespace SheetLayout
