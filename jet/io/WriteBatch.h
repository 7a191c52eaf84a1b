#pragma once
// The pages one Update changes, built in memory before any of them is written.
// Every change reads pages through the batch (so it sees its own earlier
// changes), and nothing reaches the file until commit(), which runs only after
// every check has passed. A rejected Update simply drops its batch.
//
// Commit writes the pages in the order of their role, so that a process
// killed between any two writes leaves a file that readers still open and scan
// without error:
//   1. The table definition of an added row: row count and last AutoNumber
//      raised first, so that a kill can leave a gap in the numbers or a count
//      one too high, but never lets the next row reuse a number a row holds.
//   2. New pages (fresh data, long-value, index and usage-bitmap pages,
//      appended to the file). Nothing refers to them yet, so a kill leaves at
//      worst unreferenced pages at the end of the file.
//   3. The global usage map (page 1, and the bitmap pages of its reference
//      form), now marking the new pages as in use.
//   4. Existing long-value pages that received new long-value rows (still
//      unreferenced until the row is written).
//   5. Existing data pages that receive a relocated row image (flag 0x8000).
//   6. Owned-pages maps of the table and its long values, and index usage
//      maps: from here on the new pages belong to their objects (a relocated
//      image on a new page is now visible to readers that take 0x8000 rows
//      for rows, until step 8 writes its stub).
//   7. Free-space maps, after the owned maps, so that a page is never a
//      candidate for new rows before it belongs to the table.
//   8. The page holding the row itself: the new row, the row edited in place,
//      or the row turned into a stub pointing at its relocated image.
//   9. A relocated image that the edit abandoned, flagged deleted (0xC000).
//  10. Index pages (new ones went with step 2), in page order; a kill among
//      them can leave an index that misses or misplaces the row's entry.
// Each page is written once, whole, in one write. The order matters to
// programs that read the file without our lock while it is written; a kill
// or a failed write is the journal's business (WriteTransaction.h).

#include "jet/io/PageCache.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace jet {

enum class WriteRole : int {
    TableDefinition = 1,
    NewPage = 2,
    GlobalMap = 3,
    LongValue = 4,
    RelocatedRow = 5,
    UsageMap = 6,
    FreeSpaceMap = 7,
    Row = 8,
    AbandonedRow = 9,
    Index = 10,
};

class WriteBatch {
public:
    // `filePages` is the file's length in pages, read under the lock.
    WriteBatch(PageCache& pages, std::uint32_t filePages) : m_pages(pages), m_filePages(filePages) {}
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // The page as this batch will leave it.
    const Page& read(std::uint32_t number);
    // The same without copying a page the batch has not changed: valid until
    // the batch next reads or modifies this page (a read() may replace an
    // unchanged page's image with the batch's own copy).
    const Page& view(std::uint32_t number);
    // The page for changing; its role decides when it is written (the earliest
    // role given for a page wins).
    Page& modify(std::uint32_t number, WriteRole role);
    // A new page past the end of the file, zero-filled, written with the new pages.
    std::uint32_t appendPage();
    bool isNew(std::uint32_t number) const { return number >= m_filePages; }
    std::uint32_t filePages() const { return m_filePages; }
    std::uint32_t pageCountAfter() const { return m_filePages + m_newPages; }

    bool empty() const { return m_changed.empty(); }
    std::size_t changedPages() const { return m_changed.size(); }

    struct PageWrite {
        std::uint32_t number;
        const Page* image;   // as the batch leaves it
        PagePtr before;      // as it was read; null for a new page
    };
    // Every changed page, in the order to write them.
    std::vector<PageWrite> writes() const;

private:
    struct Changed {
        std::uint32_t number;
        Page page;
        WriteRole role;
        std::size_t sequence;
        PagePtr before;
        bool copied;  // `page` holds the image; else only `before` does (a view)
    };
    Changed* find(std::uint32_t number);
    Changed& add(std::uint32_t number);
    Changed& fetch(std::uint32_t number);

    PageCache& m_pages;
    std::uint32_t m_filePages;
    std::uint32_t m_newPages = 0;
    std::size_t m_modified = 0;
    // An Update touches a dozen pages or so: a short list, searched from its
    // most recent end, beats a tree. Each page has its own allocation, so
    // that references handed out stay valid as the list grows.
    std::vector<std::unique_ptr<Changed>> m_changed;
};

}  // namespace jet
