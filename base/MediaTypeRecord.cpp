// Media-type records: copying, clearing and matching AM_MEDIA_TYPE with owned format blocks.
#include "base/MediaTypeRecord.h"

#include <cstring>

namespace corvane {

// The base is value-initialised first, then InitEmpty sets the two non-zero defaults, so a new
// record has no format block and no pUnk.
MediaTypeRecord::MediaTypeRecord() : AM_MEDIA_TYPE() { InitEmpty(*this); }

// A deep copy: the format block is duplicated into new task memory and pUnk gains a reference, so
// this record and source never share either.
MediaTypeRecord::MediaTypeRecord(const AM_MEDIA_TYPE& source) : AM_MEDIA_TYPE() { CopyFrom(*this, source); }

MediaTypeRecord::MediaTypeRecord(const MediaTypeRecord& source) : AM_MEDIA_TYPE() { CopyFrom(*this, source); }

MediaTypeRecord& MediaTypeRecord::operator=(const MediaTypeRecord& source)
{
    Assign(source);
    return *this;
}

MediaTypeRecord::~MediaTypeRecord() { ClearContents(*this); }

void MediaTypeRecord::InitEmpty() { InitEmpty(*this); }

void MediaTypeRecord::CopyFrom(const AM_MEDIA_TYPE& source) { CopyFrom(*this, source); }

void MediaTypeRecord::ClearContents() { ClearContents(*this); }

void MediaTypeRecord::Assign(const AM_MEDIA_TYPE& source)
{
    // Without this guard, ClearContents would free the very format block that CopyFrom is about to
    // read.
    if (&source == static_cast<const AM_MEDIA_TYPE*>(this)) return;
    ClearContents(*this);
    CopyFrom(*this, source);
}

bool MediaTypeRecord::IsPartial() const { return IsPartial(*this); }

bool MediaTypeRecord::MatchesPartial(const AM_MEDIA_TYPE& partial) const { return MatchesPartial(*this, partial); }

void MediaTypeRecord::MoveTo(AM_MEDIA_TYPE& target)
{
    target = *static_cast<AM_MEDIA_TYPE*>(this);
    // The format block and the pUnk reference now belong to target.
    cbFormat = 0;
    pbFormat = nullptr;
    pUnk = nullptr;
    // After the shallow copy, this record is reset to a fresh empty record, so its destructor
    // frees nothing that target now owns.
    InitEmpty(*this);
}

void MediaTypeRecord::InitEmpty(AM_MEDIA_TYPE& type)
{
    std::memset(&type, 0, sizeof type);
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = 1;
}

void MediaTypeRecord::CopyFrom(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source)
{
    // The struct copy brings over source's pbFormat pointer. It is always replaced below, so
    // target never points at source's block.
    target = source;
    if (source.cbFormat != 0) {
        // A record that claims format bytes without a block has no format to copy.
        void* block = source.pbFormat != nullptr ? CoTaskMemAlloc(source.cbFormat) : nullptr;
        if (block != nullptr) {
            std::memcpy(block, source.pbFormat, source.cbFormat);
            target.pbFormat = static_cast<BYTE*>(block);
        } else {
            // A failed allocation drops the format without reporting it. For example, cbFormat 88
            // with no memory leaves cbFormat 0 and pbFormat null.
            target.cbFormat = 0;
            target.pbFormat = nullptr;
        }
    } else {
        target.pbFormat = nullptr;
    }
    // Each copy holds its own reference on pUnk, which ClearContents gives back.
    if (target.pUnk != nullptr) target.pUnk->AddRef();
}

void MediaTypeRecord::ClearContents(AM_MEDIA_TYPE& type)
{
    // The block is freed only when cbFormat is nonzero. CopyFrom keeps the two fields in step by
    // nulling pbFormat whenever cbFormat is 0.
    if (type.cbFormat != 0) {
        CoTaskMemFree(type.pbFormat);
        type.cbFormat = 0;
        type.pbFormat = nullptr;
    }
    if (type.pUnk != nullptr) {
        type.pUnk->Release();
        type.pUnk = nullptr;
    }
}

bool MediaTypeRecord::IsPartial(const AM_MEDIA_TYPE& type)
{
    // The subtype plays no part in whether a record is partial.
    return IsEqualGUID(type.majortype, GUID_NULL) || IsEqualGUID(type.formattype, GUID_NULL);
}

bool MediaTypeRecord::MatchesPartial(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& partial)
{
    // GUID_NULL fields in partial act as wildcards. For example, a partial record with only a
    // major type set matches every record of that major type, whatever its subtype or format.
    if (!IsEqualGUID(partial.majortype, GUID_NULL) && !IsEqualGUID(partial.majortype, type.majortype)) return false;
    if (!IsEqualGUID(partial.subtype, GUID_NULL) && !IsEqualGUID(partial.subtype, type.subtype)) return false;
    if (IsEqualGUID(partial.formattype, GUID_NULL)) return true;
    if (!IsEqualGUID(partial.formattype, type.formattype) || partial.cbFormat != type.cbFormat) return false;
    if (partial.cbFormat == 0) return true;
    // When one block is missing, the records match only if both blocks are missing.
    if (partial.pbFormat == nullptr || type.pbFormat == nullptr) return partial.pbFormat == type.pbFormat;
    return std::memcmp(partial.pbFormat, type.pbFormat, partial.cbFormat) == 0;
}

void DeleteTaskMediaType(AM_MEDIA_TYPE* type)
{
    // Null is accepted, so enumerator clean-up paths can call this on a candidate that was never
    // filled in.
    if (type == nullptr) return;
    MediaTypeRecord::ClearContents(*type);
    CoTaskMemFree(type);
}

}  // namespace corvane
