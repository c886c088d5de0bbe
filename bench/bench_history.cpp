// Memory of the undo history: 100 moves of one layer on a spread of 30 full-size layers, each move
// recorded as the canvas records it (a fresh uuid for the moved layer, then a state of the whole
// list). Prints the pictures the history holds against the least it can hold: one picture per layer
// of the oldest state plus one per later state for the moved layer. ratio 1 means that every state
// copied only the moved layer.

#include "actionhistory.h"
#include "imagelayer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

constexpr int layerCount = 30;
constexpr int moves = 100;
const QSize layerSize(1148, 811);

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::vector<std::unique_ptr<ImageLayer>> owned;
    QList<QPointer<ImageLayer>> layers;
    for (int i = 0; i < layerCount; ++i) {
        QImage picture(layerSize, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor::fromHsv(i * 12, 200, 200, 128 + i));
        owned.push_back(std::make_unique<ImageLayer>(picture));
        layers.append(owned.back().get());
    }
    const qint64 pictureBytes = layers.first()->image().sizeInBytes();

    const qint64 heapBefore = heapInUse();
    auto history = std::make_unique<ActionHistory>();
    history->clear();
    history->record(layers);

    ImageLayer* moved = layers.at(layerCount / 2);
    std::vector<double> recordMicroseconds;
    QElapsedTimer timer;
    for (int i = 0; i < moves; ++i) {
        moved->rect().translate(3, 2);
        moved->renewUuid();
        timer.start();
        history->record(layers);
        recordMicroseconds.push_back(timer.nsecsElapsed() / 1000.0);
    }
    const qint64 heapAfter = heapInUse();

    // Pictures counted once each, however many states share them.
    QSet<const ImageLayer*> snapshots;
    QSet<const uchar*> pictures;
    qint64 heldBytes = 0;
    for (int state = 0; state < history->stateCount(); ++state) {
        for (const ActionHistory::Snapshot& snapshot : history->snapshots(state)) {
            snapshots.insert(snapshot.data());
            const QImage& picture = snapshot->image();
            if (!picture.isNull() && !pictures.contains(picture.constBits())) {
                pictures.insert(picture.constBits());
                heldBytes += picture.sizeInBytes();
            }
        }
    }
    const int states = history->stateCount();
    const double least = double(layerCount + states - 1) * double(pictureBytes);

    std::printf("layers: %d\n", layerCount);
    std::printf("layer_picture_bytes: %lld\n", static_cast<long long>(pictureBytes));
    std::printf("moves: %d\n", moves);
    std::printf("states: %d\n", states);
    std::printf("snapshots: %d\n", int(snapshots.size()));
    std::printf("history_picture_bytes: %lld\n", static_cast<long long>(heldBytes));
    std::printf("history_heap_bytes: %lld\n", static_cast<long long>(heapAfter - heapBefore));
    std::printf("record_median_us: %.1f\n", median(recordMicroseconds));
    std::printf("ratio: %.3f\n", double(heldBytes) / least);
    return 0;
}
