#pragma once
// Writing a shared file (PROCESS.DAT, TARNIVEX.COR, TARNIVEX.ELM) so that the
// sibling program never sees it half written and keeps its access to it.
//
// The usual way: the bytes go to a new file beside it, which takes the old
// file's permissions (and group) and replaces it in one rename. A failure
// leaves the previous file as it was.
//
// Two cases write the existing file in place instead, at its start in one
// write, cut to the new length, then flushed to the disk (fsync):
//  - the file is not ours: a renamed copy would belong to us and could lock
//    the file's owner out of it;
//  - the folder takes no new files (a program folder locked down by its
//    administrator whose shared files are writable), or the copy cannot get
//    the old file's group.
// In place, a reader sees the old or the new text, or for a moment the new
// text with the end of a longer old one, never an empty file; the readers
// read a fixed number of items, so the leftover end is never read. Owner,
// group and permissions of the file stay as they are.

#include <QByteArray>
#include <QString>

// Throws RuntimeFailure naming the file when the file cannot be written.
void WriteFileSafely(const QString& path, const QByteArray& bytes);
