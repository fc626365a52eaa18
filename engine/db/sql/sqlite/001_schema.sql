-- The hall database on SQLite: configuration tables, today's tickets (rData) and the
-- archive (qData). Identifiers are quoted and spelt one way everywhere (engine/db/dbnames.h).
-- Text columns that hold VNI text store each byte as the character of the same code, so a
-- size counts bytes; SQLite does not hold a VARCHAR to its size, so a CHECK does, and a
-- longer value fails here as it does on PostgreSQL. Times are written by the program as
-- ISO text ("2026-12-07T09:00:00.000"), never by the database's clock.

CREATE TABLE "Queue" (
    "q_Id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "q_Number" INTEGER,
    "q_Series" INTEGER,
    "q_Limit" INTEGER,
    "q_Next" VARCHAR(128) CHECK (length("q_Next") <= 128),
    "q_route" INTEGER DEFAULT 0,
    "q_On" INTEGER DEFAULT 1,
    "q_Name" VARCHAR(64) CHECK (length("q_Name") <= 64),
    "q_Description" VARCHAR(64) CHECK (length("q_Description") <= 64),
    "q_Notes" VARCHAR(64) CHECK (length("q_Notes") <= 64),
    "q_Button" INTEGER,
    "q_disablenewticket" INTEGER DEFAULT 0,
    "q_Delay" INTEGER,
    "q_Weight" INTEGER
);

CREATE TABLE "Display" (
    "d_Id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "d_On" INTEGER DEFAULT 1,
    "d_Address" INTEGER,
    "d_Type" INTEGER DEFAULT 0,
    "d_name" TEXT,
    "d_Number" INTEGER,
    "d_VoiceLocal" INTEGER DEFAULT 1,
    "d_VoicerId" VARCHAR(16) CHECK (length("d_VoicerId") <= 16),
    "d_HubId" INTEGER DEFAULT 0,
    "LastInfo" TEXT
);

CREATE TABLE "Queue-Display" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "q_Id" INTEGER,
    "d_Id" INTEGER,
    "q_priority" INTEGER DEFAULT 1
);

CREATE TABLE "ScanPlan" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "d_Id" INTEGER,
    "d_HubId" INTEGER DEFAULT 0,
    "Order" INTEGER,
    "Notes" TEXT
);

CREATE TABLE "Info-Direction" (
    "inf_Id" INTEGER,
    "d_Id" INTEGER,
    "Dir_Id" INTEGER DEFAULT 0
);

CREATE TABLE "Hub" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "d_Id" INTEGER
);

CREATE TABLE "Message" (
    "ID" INTEGER PRIMARY KEY,
    "MsgText" VARCHAR(64) CHECK (length("MsgText") <= 64)
);

-- Psw holds a salted hash of the operator's password, never the password itself.
CREATE TABLE "Users" (
    "DbId" INTEGER PRIMARY KEY AUTOINCREMENT,
    "UserId" INTEGER,
    "UserName" VARCHAR(30) CHECK (length("UserName") <= 30),
    "Psw" TEXT
);

CREATE TABLE "Printer" (
    "PrinterID" INTEGER PRIMARY KEY AUTOINCREMENT,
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

CREATE TABLE "rData" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "TicketNo" INTEGER,
    "ServiceId" INTEGER,
    "DisplayId" INTEGER,
    "DateTime" TEXT,
    "DateTimeServ" TEXT,
    "DateTimeFinish" TEXT,
    "Announced" INTEGER DEFAULT 0,
    "Action" INTEGER DEFAULT 0,
    "Call" INTEGER DEFAULT 0,
    "Flags" INTEGER DEFAULT 0,
    "ticketFlag" INTEGER DEFAULT 0,
    "ticketChain" VARCHAR(128) CHECK (length("ticketChain") <= 128)
);

-- The archive keeps the ticket's rData ID; it is not a key here, so an archive run never
-- stops on an ID seen before.
CREATE TABLE "qData" (
    "ID" INTEGER NOT NULL,
    "TicketNo" INTEGER,
    "ServiceId" INTEGER,
    "DisplayId" INTEGER,
    "DateTime" TEXT,
    "DateTimeServ" TEXT,
    "DateTimeFinish" TEXT,
    "Announced" INTEGER,
    "Action" INTEGER,
    "Call" INTEGER,
    "Flags" INTEGER,
    "ticketFlag" INTEGER,
    "ticketChain" VARCHAR(128) CHECK (length("ticketChain") <= 128)
);
CREATE INDEX "qData_DateTime" ON "qData" ("DateTime");

-- The last status each unit reported through DisplaySetInfo.
CREATE TABLE "DisplayStatus" (
    "dID" INTEGER PRIMARY KEY,
    "Status" INTEGER,
    "Value1" INTEGER,
    "Value2" INTEGER,
    "Value3" TEXT,
    "Value4" TEXT
);
