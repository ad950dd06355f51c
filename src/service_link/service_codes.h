#pragma once
// The numbers both ends of the service protocol share: function ids, output and input format
// codes, PDF operation ids.

// Service functions (there are no ids 108 and 109).
inline constexpr int RPC_PDF_TO_OTHER = 100;
inline constexpr int RPC_OFFICE_TO_PDF = 101;
inline constexpr int RPC_IMAGES_TO_PDF = 102;
inline constexpr int RPC_OFFICE_PAGE_COUNT = 103;
inline constexpr int RPC_PDF_PAGE_COUNT = 104;
inline constexpr int RPC_PDF_OPERATION = 105;
inline constexpr int RPC_PDF_MERGE = 106;
inline constexpr int RPC_PDF_IS_SCANNED = 107;
inline constexpr int RPC_PDF_TO_JPEG_PAGES = 110;
inline constexpr int RPC_IMAGE_TO_JPEG = 111;

// Output formats ("iExportFormat" and the job items' target_format).
inline constexpr int FORMAT_DOC = 7;
inline constexpr int FORMAT_DOCX = 8;
inline constexpr int FORMAT_XLS = 9;
inline constexpr int FORMAT_XLSX = 10;
inline constexpr int FORMAT_TXT = 11;
inline constexpr int FORMAT_PPTX = 12;
inline constexpr int FORMAT_JPG = 13;
inline constexpr int FORMAT_PNG = 14;
inline constexpr int FORMAT_BMP = 15;
inline constexpr int FORMAT_TIFF = 16;
inline constexpr int FORMAT_HTML = 17;
inline constexpr int FORMAT_DWG = 18;
inline constexpr int FORMAT_DXF = 19;

// Input kinds ("iImportFormat"); 71 names the image group and is never sent.
inline constexpr int INPUT_WORD = 70;
inline constexpr int INPUT_IMAGE = 71;
inline constexpr int INPUT_POWERPOINT = 72;
inline constexpr int INPUT_EXCEL = 73;

// PDF operations ("iPdfOption"); merging goes through RPC_PDF_MERGE, never RPC_PDF_OPERATION.
inline constexpr int PDF_OP_MERGE = 700;
inline constexpr int PDF_OP_SPLIT = 701;
inline constexpr int PDF_OP_COMPRESS = 702;
inline constexpr int PDF_OP_EXTRACT_IMAGES = 703;
inline constexpr int PDF_OP_DECRYPT = 704;
inline constexpr int PDF_OP_ENCRYPT = 705;

// Page counts (103, 104): a value above 0 is the count.
inline constexpr int PAGE_COUNT_PASSWORD = -1;
inline constexpr int PAGE_COUNT_UNREADABLE = -2;

// The link's own final result for a task whose service went away (or never became ready) before
// it answered. Negative, so no function reads it as success or as a count: page counts read it as
// "any other failure" and change nothing.
inline constexpr int RPC_SERVICE_ENDED = -3;
