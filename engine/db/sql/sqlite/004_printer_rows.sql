-- A kiosk's layout is several rows of "Printer" with the kiosk's number in "PrinterID", so
-- that column cannot be the key: the rows get a key of their own, "ID", which also gives
-- them their order. Existing rows keep their values; each takes its old "PrinterID" as its
-- "ID" (it was unique).

CREATE TABLE "Printer_rebuild" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "PrinterID" INTEGER,
    "Type" INTEGER,
    "pos_Left" INTEGER,
    "pos_Top" INTEGER,
    "pos_Width" INTEGER,
    "pos_Height" INTEGER,
    "content" TEXT,
    "font_Name" TEXT,
    "font_Size" INTEGER,
    "font_Bold" INTEGER,
    "font_Italic" INTEGER,
    "color_Back" INTEGER,
    "color_Front" INTEGER,
    "color_Transparent" INTEGER,
    "ticketID" INTEGER,
    "ServiceId" INTEGER,
    "IddleTime" INTEGER
);
INSERT INTO "Printer_rebuild" ("ID", "PrinterID", "Type", "pos_Left", "pos_Top", "pos_Width",
        "pos_Height", "content", "font_Name", "font_Size", "font_Bold", "font_Italic",
        "color_Back", "color_Front", "color_Transparent", "ticketID", "ServiceId", "IddleTime")
    SELECT "PrinterID", "PrinterID", "Type", "pos_Left", "pos_Top", "pos_Width", "pos_Height",
        "content", "font_Name", "font_Size", "font_Bold", "font_Italic", "color_Back",
        "color_Front", "color_Transparent", "ticketID", "ServiceId", "IddleTime"
    FROM "Printer";
DROP TABLE "Printer";
ALTER TABLE "Printer_rebuild" RENAME TO "Printer";
CREATE INDEX "Printer_PrinterID" ON "Printer" ("PrinterID", "ID");
