// The display ids of a surface's control points, kept as the stretches of consecutive ids that
// the display table gave them, and read as an ordered map from id to (row, column).
#pragma once

#include "render/display_table.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

// A few numbers however many points there are: the ids rise in grid order, row after row.
class ControlPointIds {
public:
    using key_type = DisplayId;
    using mapped_type = std::pair<int, int>;
    using value_type = std::pair<const DisplayId, std::pair<int, int>>;

    // Entries in ascending id order; each one is made when it is read.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ControlPointIds::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;
        struct pointer {
            value_type entry;
            const value_type* operator->() const { return &entry; }
        };

        const_iterator() = default;
        value_type operator*() const {
            const std::size_t k = ids_->starts_[stretch_] + offset_;
            return {ids_->stretches_[stretch_].first + static_cast<DisplayId>(offset_),
                    {static_cast<int>(k / ids_->columns_), static_cast<int>(k % ids_->columns_)}};
        }
        pointer operator->() const { return {**this}; }
        const_iterator& operator++() {
            if (++offset_ == ids_->stretches_[stretch_].count) {
                ++stretch_;
                offset_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const {
            return stretch_ == other.stretch_ && offset_ == other.offset_;
        }

    private:
        friend class ControlPointIds;
        const_iterator(const ControlPointIds* ids, std::size_t stretch, std::size_t offset)
            : ids_(ids), stretch_(stretch), offset_(offset) {}
        const ControlPointIds* ids_ = nullptr;
        std::size_t stretch_ = 0;
        std::size_t offset_ = 0;
    };
    using iterator = const_iterator;

    ControlPointIds() = default;
    // The ids of a grid of `columns` points per row, as createPoints gave them.
    ControlPointIds(std::vector<PointStretch> stretches, std::size_t columns)
        : stretches_(std::move(stretches)), columns_(columns) {
        for (const PointStretch& s : stretches_) {
            starts_.push_back(size_);
            size_ += s.count;
        }
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, stretches_.size(), 0}; }
    const_iterator find(DisplayId id) const {
        const auto after =
            std::upper_bound(stretches_.begin(), stretches_.end(), id,
                             [](DisplayId x, const PointStretch& s) { return x < s.first; });
        if (after == stretches_.begin()) {
            return end();
        }
        const std::size_t s = static_cast<std::size_t>(after - stretches_.begin()) - 1;
        const DisplayId offset = id - stretches_[s].first;
        return offset < stretches_[s].count ? const_iterator(this, s, offset) : end();
    }
    std::size_t count(DisplayId id) const { return find(id) == end() ? 0 : 1; }
    // (row, column) of id; throws std::out_of_range for an id that is no control point.
    std::pair<int, int> at(DisplayId id) const {
        const const_iterator entry = find(id);
        if (entry == end()) {
            throw std::out_of_range("not a control point id");
        }
        return (*entry).second;
    }
    // The id of the point at (row, column); 0 outside the grid.
    DisplayId idAt(std::size_t row, std::size_t column) const {
        if (column >= columns_) {
            return 0;
        }
        const std::size_t k = row * columns_ + column;
        for (std::size_t s = 0; s < stretches_.size(); ++s) {
            if (k < starts_[s] + stretches_[s].count) {
                return stretches_[s].first + static_cast<DisplayId>(k - starts_[s]);
            }
        }
        return 0;
    }
    const std::vector<PointStretch>& stretches() const { return stretches_; }
    std::size_t columns() const { return columns_; }
    void clear() { *this = ControlPointIds(); }
    bool operator==(const ControlPointIds& other) const {
        return size_ == other.size_ &&
               (size_ == 0 || (columns_ == other.columns_ && stretches_ == other.stretches_));
    }

private:
    std::vector<PointStretch> stretches_;
    // The flat grid index of each stretch's first id.
    std::vector<std::size_t> starts_;
    std::size_t columns_ = 0;
    std::size_t size_ = 0;
};
