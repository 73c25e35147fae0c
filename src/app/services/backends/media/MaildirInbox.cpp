#include "app/services/backends/media/MaildirInbox.h"

#include "platform/core/FileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velk {

namespace {

constexpr qint64 kHeaderLimit = qint64(64) * 1024; // enough for any sane header block

QByteArray decodeQ(const QByteArray& text)
{
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            out += ' ';
        } else if (c == '=' && i + 2 < text.size() && std::isxdigit(uchar(text[i + 1])) &&
                   std::isxdigit(uchar(text[i + 2]))) {
            out += char(QByteArray::fromHex(text.mid(i + 1, 2)).at(0));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QString decodeCharset(const QByteArray& charset, const QByteArray& bytes)
{
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid()) return QString::fromUtf8(bytes);
    return decoder.decode(bytes);
}

} // namespace

QString MaildirInbox::defaultPath()
{
    const QString set = qEnvironmentVariable("VELK_MAILDIR");
    if (QDir::isAbsolutePath(set)) return QDir::cleanPath(set);
    return QDir::homePath() + QStringLiteral("/Maildir");
}

bool MaildirInbox::exists() const
{
    return QFileInfo(path_ + QStringLiteral("/new")).isDir() || QFileInfo(path_ + QStringLiteral("/cur")).isDir();
}

bool MaildirInbox::isSeen(std::string_view fileName)
{
    const size_t info = fileName.rfind(":2,");
    return info != std::string_view::npos && fileName.substr(info + 3).find('S') != std::string_view::npos;
}

QString MaildirInbox::decodeWords(const QByteArray& value)
{
    static const QRegularExpression word(QStringLiteral(R"(=\?([^?\s]+)\?([bBqQ])\?([^?\s]*)\?=)"));
    const QString text = QString::fromLatin1(value); // byte-for-byte, so offsets match value
    QString out;
    qsizetype pos = 0;
    bool lastWasWord = false;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QByteArray between = value.mid(pos, m.capturedStart() - pos);
        // White space between two encoded words is not part of the text.
        if (!(lastWasWord && between.trimmed().isEmpty())) out += QString::fromUtf8(between);
        QByteArray charset = m.captured(1).toLatin1();
        if (const qsizetype star = charset.indexOf('*'); star >= 0) charset.truncate(star); // RFC 2231 language
        const QByteArray payload = m.captured(3).toLatin1();
        const QByteArray bytes = m.captured(2).compare(QStringLiteral("b"), Qt::CaseInsensitive) == 0
                                     ? QByteArray::fromBase64(payload)
                                     : decodeQ(payload);
        out += decodeCharset(charset, bytes);
        pos = m.capturedEnd();
        lastWasWord = true;
    }
    out += QString::fromUtf8(value.mid(pos));
    return out;
}

MaildirInbox::Headers MaildirInbox::readHeaders(const QByteArray& message)
{
    Headers headers;
    QByteArray field, value;
    auto finish = [&] {
        const QByteArray name = field.trimmed().toLower();
        if (name == "from" && headers.from.isEmpty())
            headers.from = decodeWords(value.trimmed()).simplified();
        else if (name == "subject" && headers.subject.isEmpty())
            headers.subject = decodeWords(value.trimmed()).simplified();
        field.clear();
        value.clear();
    };
    for (QByteArray line : message.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) break;
        if ((line[0] == ' ' || line[0] == '\t') && !field.isEmpty()) {
            value += ' ' + line.trimmed(); // a folded continuation
            continue;
        }
        if (!field.isEmpty()) finish();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        field = line.left(colon);
        value = line.mid(colon + 1);
    }
    if (!field.isEmpty()) finish();
    return headers;
}

QString MaildirInbox::preview(const Headers& headers)
{
    QString from = headers.from;
    QString name;
    const qsizetype lt = from.lastIndexOf(u'<');
    if (lt >= 0) {
        name = from.left(lt).trimmed();
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) name = name.mid(1, name.size() - 2);
        name.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        if (name.isEmpty()) name = from.mid(lt + 1).section(u'>', 0, 0).trimmed();
    } else if (const qsizetype paren = from.indexOf(u'('); paren >= 0 && from.endsWith(u')')) {
        name = from.mid(paren + 1, from.size() - paren - 2).trimmed(); // addr (Name)
        if (name.isEmpty()) name = from.left(paren).trimmed();
    } else {
        name = from.trimmed();
    }
    return name + QStringLiteral(": ") + headers.subject;
}

MaildirInbox::Listing MaildirInbox::list() const
{
    Listing listing;
    // The newest messages so far, by delivery time (the file's modification, to the
    // millisecond), then by name, newest first. Only these few are kept: a large inbox is read
    // once, entry by entry, and every other entry is counted and forgotten.
    struct Candidate {
        qint64 time = 0;
        std::string name;
        int dir = 0; // into dirPaths
    };
    std::vector<Candidate> newest;
    const auto newer = [](const Candidate& a, const Candidate& b) {
        return a.time != b.time ? a.time > b.time : a.name > b.name;
    };
    QStringList dirPaths;
    for (const char* sub : {"new", "cur"}) {
        const QString dirPath = path_ + u'/' + QLatin1String(sub);
        dirPaths << dirPath;
        const QByteArray encoded = QFile::encodeName(dirPath);
        const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            struct stat link {};
            // Not there at all is an empty folder; a link leading nowhere is not.
            if (errno == ENOENT && ::lstat(encoded.constData(), &link) != 0) continue;
            listing.failure = QStringLiteral("cannot read ") + dirPath;
            return listing;
        }
        DIR* dir = ::fdopendir(fd);
        // Listing needs read permission and looking at the entries needs search permission.
        if (!dir || ::faccessat(fd, ".", R_OK | X_OK, 0) != 0) {
            if (dir)
                ::closedir(dir);
            else
                ::close(fd);
            listing.failure = QStringLiteral("cannot read ") + dirPath;
            return listing;
        }
        const bool isNew = qstrcmp(sub, "new") == 0;
        bool failed = false;
        while (const dirent* e = ::readdir(dir)) {
            // Hidden entries (and . and ..) are no mail, nor are folders.
            if (e->d_name[0] == '.' || e->d_type == DT_DIR) continue;
            // Only regular files in the folder itself are messages: a link may lead anywhere (to
            // a file of the user's that is no mail, to a device), and a FIFO would hold up the
            // read. The type in the listing is enough to pass over the others, but the time
            // needs the file's own status.
            if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
            struct stat st {};
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue; // moved on (new/ to cur/) or deleted meanwhile
                failed = true;
                break;
            }
            if (!S_ISREG(st.st_mode)) continue;
            const std::string_view name(e->d_name);
            if (isNew || !isSeen(name)) ++listing.unread;
            Candidate c{qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, std::string(name),
                        int(dirPaths.size() - 1)};
            if (newest.size() == kNewestKept && !newer(c, newest.back())) continue;
            newest.insert(std::upper_bound(newest.begin(), newest.end(), c, newer), std::move(c));
            if (newest.size() > kNewestKept) newest.pop_back();
        }
        ::closedir(dir);
        if (failed) {
            listing.failure = QStringLiteral("cannot read ") + dirPath;
            return listing;
        }
    }
    if (!exists()) {
        listing.failure = QStringLiteral("no Maildir at ") + path_;
        return listing;
    }
    for (const Candidate& c : newest)
        listing.newest << dirPaths[c.dir] + u'/' + QFile::decodeName(QByteArray::fromStdString(c.name));
    return listing;
}

ScriptReply MaildirInbox::replyFor(const Listing& listing)
{
    if (!listing.failure.isEmpty()) return ScriptReply::failure(listing.failure);
    QString previewText;
    for (const QString& file : listing.newest) {
        // Read as listed: still a regular file, not a link put in its place since.
        QString why;
        bool missing = false;
        const std::optional<QByteArray> head =
            readRegularFile(file, kHeaderLimit, &why, &missing, {.cutAtCap = true, .followLinks = false});
        // A mail client moves a message from new/ to cur/ as the user opens it, and deletes
        // others: one gone since the listing is passed over for the next newest.
        if (!head && missing) continue;
        if (!head) return ScriptReply::failure(QStringLiteral("cannot read ") + file);
        previewText = preview(readHeaders(*head));
        break;
    }
    return ScriptReply::success(QString::number(listing.unread) + u'|' + previewText);
}

} // namespace velk
