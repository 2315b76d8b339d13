#include "result_codes.h"

namespace {

struct Row {
  int32_t meranPicture;
  int32_t tobekListing;
  int32_t tobekFile;
};

// One row per reason, in the order of the enum.
constexpr Row kTable[] = {
    //               GetPicture(Info)  GetArchiveInfo, GetFileInfo  GetFile
    /* Done */          {Ok,          Ok,          Ok},
    /* TooShort */      {NoImage,     NoImage,     NoImage},
    /* NotAPicture */   {NoImage,     NoImage,     FileError},
    /* NothingListed */ {NoImage,     NoImage,     NoImage},
    /* NoSuchEntry */   {NoImage,     NoImage,     FileError},
    /* BadName */       {BadArgument, BadArgument, BadArgument},
    /* BadArgument */   {BadArgument, BadArgument, BadArgument},
    /* ReadFailed */    {FileError,   FileError,   FileError},
    /* WriteFailed */   {FileError,   FileError,   FileError},
    /* NoMemory */      {OutOfMemory, OutOfMemory, OutOfMemory},
    /* LockFailed */    {OutOfMemory, LockFailed,  LockFailed},
    /* Cancelled */     {Cancelled,   Cancelled,   Cancelled},
};
static_assert(sizeof kTable / sizeof kTable[0] == static_cast<unsigned>(Reason::Cancelled) + 1,
              "a row for every reason");

}  // namespace

int32_t ResultFor(Answering answering, Reason reason) {
  const Row& row = kTable[static_cast<unsigned>(reason)];
  switch (answering) {
    case Answering::MeranPicture: return row.meranPicture;
    case Answering::TobekListing: return row.tobekListing;
    case Answering::TobekFile: return row.tobekFile;
  }
  return row.tobekFile;
}
