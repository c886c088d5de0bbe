/*
 * Pairs the spread halves that share each sheet side of a folded booklet, then puts the sides into
 * printing order, and limits the print dialog to the matching page range. Both steps turn on
 * whether the spread count is odd.
 */
#include "sheetlayout.h"

#include <QPrintDialog>

namespace SheetLayout {

QList<QPair<int, int>> bookletSheets(int spreads)
{
    if (spreads <= 0)
        return {};
    QList<QPair<int, int>> pairs{{0, 0}};
    if (spreads > 1) {
        int inner = 1;
        // In an odd book spread 1 has no partner, so each of its halves gets a side with an empty
        // half. Five spreads pair up as (0,0) (1,-1) (-1,1) (2,4) (4,2) (3,3).
        if (spreads % 2 == 1) {
            pairs.append({1, -1});
            pairs.append({-1, 1});
            inner = 2;
        }
        int outer = spreads - 1;
        while (inner <= outer) {
            pairs.append({inner, outer});
            // The middle spread pairs with itself and must be added only once.
            if (inner == outer)
                break;
            pairs.append({outer, inner});
            ++inner;
            --outer;
        }
    }
    // The covers, then the pairs at even positions (sheet fronts), then those at odd positions.
    QList<QPair<int, int>> order{pairs.first()};
    for (int position = 2; position < pairs.size(); position += 2)
        order.append(pairs.at(position));
    for (int position = 1; position < pairs.size(); position += 2)
        order.append(pairs.at(position));
    return order;
}

int lastPrintPage(int spreads)
{
    return (2 * spreads) % 4 != 0 ? spreads + 1 : spreads;
}

void setUpPrintDialog(QPrintDialog& dialog, int spreads)
{
    const int last = lastPrintPage(spreads);
    dialog.setMinMax(1, last);
    dialog.setFromTo(1, last);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
}

} // namespace SheetLayout
