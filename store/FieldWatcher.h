// One subscriber of one value: a listener and two 16-bit tags (the consumer's
// row and column). Handed to a store with new; from then on the store owns it
// and deletes it when it refuses it, when it is unwatched, when its value is
// purged and when the store goes away. The consumer never deletes it.
#pragma once

class PageListener;

class CFieldWatcher {
public:
    CFieldWatcher(PageListener* listener, unsigned row, unsigned column)
        : m_listener(listener), m_row(static_cast<unsigned short>(row)),
          m_column(static_cast<unsigned short>(column)) {}
    virtual ~CFieldWatcher() = default;
    CFieldWatcher(const CFieldWatcher&) = delete;
    CFieldWatcher& operator=(const CFieldWatcher&) = delete;

    bool Matches(const PageListener* listener, unsigned row, unsigned column) const {
        return m_listener == listener && m_row == static_cast<unsigned short>(row) &&
               m_column == static_cast<unsigned short>(column);
    }
    PageListener* GetListener() const { return m_listener; }
    unsigned short GetRow() const { return m_row; }
    unsigned short GetColumn() const { return m_column; }

    // A watcher removed while its list is being walked is cut loose here and
    // freed when the walk ends, so a callback that unwatches is safe.
    void Detach() { m_detached = true; }
    bool IsDetached() const { return m_detached; }

private:
    PageListener* m_listener;
    unsigned short m_row;
    unsigned short m_column;
    bool m_detached = false;
};
