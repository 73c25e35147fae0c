#pragma once
// Messages about the items of one file, kept for the log: the same words make one entry that
// counts its items (a hostile file may give each of a hundred thousand events the same fault),
// and past a few kinds the rest are only counted.
#include <QHash>
#include <QString>
#include <vector>

namespace velk {

class GroupedMessages {
public:
    struct Kind {
        QString message, first; // the words, and the first item they were said of
        qsizetype count = 0;
    };

    explicit GroupedMessages(qsizetype maxKinds) : maxKinds_(maxKinds) {}

    void add(const QString& item, const QString& message)
    {
        if (const auto known = index_.constFind(message); known != index_.cend()) {
            ++kinds_[size_t(*known)].count;
        } else if (qsizetype(kinds_.size()) < maxKinds_) {
            index_.insert(message, qsizetype(kinds_.size()));
            kinds_.push_back({message, item, 1});
        } else {
            ++others_;
        }
    }

    bool empty() const { return kinds_.empty(); }
    const std::vector<Kind>& kinds() const { return kinds_; }
    // How many items were left out of `kinds()`, their words being of yet other kinds.
    qsizetype others() const { return others_; }

private:
    qsizetype maxKinds_;
    std::vector<Kind> kinds_;
    QHash<QString, qsizetype> index_;
    qsizetype others_ = 0;
};

} // namespace velk
