// A value type around AM_MEDIA_TYPE that owns its format block and its pUnk reference.
#pragma once

#include "platform/dshow.h"

namespace corvane {

// Holds the published AM_MEDIA_TYPE fields (so it can be passed wherever the record is
// expected) and owns the format block (task memory) and one reference on pUnk.
// The static forms of the operations work on records the class does not own, such as
// a caller's out-parameter or a record handed out by an enumerator.
class MediaTypeRecord : public AM_MEDIA_TYPE {
public:
    MediaTypeRecord();
    explicit MediaTypeRecord(const AM_MEDIA_TYPE& source);
    MediaTypeRecord(const MediaTypeRecord& source);
    MediaTypeRecord& operator=(const MediaTypeRecord& source);
    ~MediaTypeRecord();

    // Every field 0, then bFixedSizeSamples TRUE and lSampleSize 1. Frees nothing.
    void InitEmpty();
    // Copies every field over whatever this record holds (frees nothing): a new copy of
    // the format block, or no format when that copy cannot be allocated; pUnk counted.
    void CopyFrom(const AM_MEDIA_TYPE& source);
    // Frees the format block and releases pUnk, clearing those fields.
    void ClearContents();
    // ClearContents then CopyFrom; nothing when source is this record.
    void Assign(const AM_MEDIA_TYPE& source);
    // The major type or the format type is GUID_NULL.
    bool IsPartial() const;
    // Whether this record fits partial: each of its major type, subtype and format
    // type is GUID_NULL or equal, and an equal format type has equal format bytes.
    bool MatchesPartial(const AM_MEDIA_TYPE& partial) const;
    // Hands the contents (format block and pUnk reference included) to target, which
    // must hold nothing of its own, and leaves this record empty.
    void MoveTo(AM_MEDIA_TYPE& target);

    static void InitEmpty(AM_MEDIA_TYPE& type);
    static void CopyFrom(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source);
    static void ClearContents(AM_MEDIA_TYPE& type);
    static bool IsPartial(const AM_MEDIA_TYPE& type);
    static bool MatchesPartial(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& partial);
};

// Frees a record that an enumerator handed out (its contents, then the record itself,
// both task memory). Nothing for null.
void DeleteTaskMediaType(AM_MEDIA_TYPE* type);

}  // namespace corvane
