<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" tiledversion="1.10.2" name="Meadow" tilewidth="32" tileheight="32" tilecount="39" columns="8">
 <image source="Meadow.png" width="256" height="160"/>
 <tile id="5">
  <animation>
   <frame tileid="5" duration="250"/>
   <frame tileid="6" duration="250"/>
   <frame tileid="7" duration="250"/>
   <frame tileid="6" duration="250"/>
  </animation>
 </tile>
</tileset>
