#pragma once

#include "Core/AbstractClasses/File.h"
#include "Core/Common/Parallel.h"
#include "Core/Common/Progress.h"

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

// What a block of a file's lines gave a reader: its items in line order and, when a line
// failed, that line's error with what it said before failing.
template <class Item> struct LineBlock {
    std::vector<Item> items;
    std::size_t looked = 0; // lines looked at, the failing one included
    std::exception_ptr error;
    std::vector<DiagnosticCapture::Line> saidBeforeError;
};

// Reads the lines of a file as a reader walking them one after the other, with the lines
// read in blocks of `perBlock` on every core (see runInOrder):
//  - `read(k, text, capture, items)` reads line k, whose text is `text` (a view valid only
//    during the call), on any thread and appends what it gives to `items`, each item keeping
//    what `capture` caught while it was read; it touches nothing shared;
//  - `take(item)` runs on this thread, in line order: it says what the item kept and hands
//    it to the reader's state machine.
// A failing line ends its block: the items before it are taken, what it said is said, then
// its error is raised. Progress is reported for every line looked at, and the mapped bytes
// of the lines read are given back. `text` is shown as `shown` says (see EffectiveContent::cut).
template <class Item, class Read, class Take>
void readLinesInOrder(const EffectiveContent &lines, std::size_t perBlock, std::size_t ahead, Read &&read,
                      Take &&take, LineShown shown = LineShown::Whole) {
    const std::size_t total = lines.size();
    const std::size_t blocks = (total + perBlock - 1) / perBlock;
    runInOrder<LineBlock<Item>>(
        blocks,
        [&](std::size_t b) {
            LineBlock<Item> block;
            const std::size_t begin = b * perBlock;
            const std::size_t end = std::min(total, begin + perBlock);
            block.items.reserve(end - begin);
            // The block's lines, copied here only when the file's lines end in CR LF and are
            // shown whole; kept by each thread from block to block.
            thread_local std::string room;
            thread_local std::vector<std::string_view> texts;
            lines.cut(begin, end, room, texts, shown);
            DiagnosticCapture capture;
            for (std::size_t k = begin; k < end; ++k) {
                try {
                    read(k, texts[k - begin], capture, block.items);
                } catch (...) {
                    block.error = std::current_exception();
                    block.saidBeforeError = capture.take();
                    block.looked = k + 1 - begin;
                    return block;
                }
            }
            block.looked = end - begin;
            return block;
        },
        [&](LineBlock<Item> block, std::size_t b) {
            const std::size_t begin = b * perBlock;
            const std::size_t end = begin + block.looked;
            for (std::size_t k = begin; k < end; ++k)
                reportProgressEvery(ProgressStage::Reading, k, total);
            for (Item &item : block.items)
                take(item);
            if (block.error) {
                sayCaptured(block.saidBeforeError);
                std::rethrow_exception(block.error);
            }
            lines.releaseBefore(end);
        },
        ahead);
}
