// The page's window.external as the view control gives it, for a browser:
// a small repository of categories, albums and pictures read by name, the
// image URLs built the control's way on the test's image server, and a
// record of every call the page makes.
(function () {
  'use strict';
  var host = '__IMAGE_HOST__';
  var calls = [];
  function record(name, args) { calls.push([name].concat(Array.prototype.slice.call(args))); }

  function resource(fields) {
    var object = { puts: [] };
    Object.keys(fields).forEach(function (key) {
      var value = fields[key];
      Object.defineProperty(object, key, {
        get: function () { return value; },
        set: function (v) { value = v; object.puts.push(key + '=' + v); },
        enumerable: true
      });
    });
    object.commit = function () { object.puts.push('commit'); };
    return object;
  }

  var hostile = '<img src=x onerror="window.external.notifyAction(666)">';
  var holiday = resource({ id: '5', name: 'Holiday', brief: 'Two weeks by the sea.', pictureCount: 12, sharedPictureCount: 3 });
  var marked = resource({ id: '7', name: hostile, brief: '', pictureCount: 0, sharedPictureCount: 0 });
  var summer = resource({ id: '8', name: 'Summer & sea', brief: '', pictureCount: 2, sharedPictureCount: 2 });
  var main = resource({ id: '0', name: 'All pictures', brief: '', authorizeMethod: 0, albumCount: 1, albums: [holiday] });
  var family = resource({ id: '3', name: 'Family', brief: 'Only for us.', authorizeMethod: 1, albumCount: 2,
                          albums: [marked, summer] });
  var empty = resource({ id: '4', name: 'Empty', brief: '', authorizeMethod: 3, albumCount: 0, albums: [] });
  // What the store holds of each picture; the page's copies are made from it.
  var stored = {
    '21': { id: '21', name: 'Harbour at dusk', brief: 'From the ferry.', share: true, fileName: 'harbour.jpg',
            fileSize: 254321, fileModifiedTime: new Date(2026, 6, 14, 19, 5), imageFormat: 'JPEG',
            imageWidth: 1200, imageHeight: 800, albumId: '5' },
    '22': { id: '22', name: hostile, brief: '<b>bold?</b>', share: false, fileName: 'x.jpg', fileSize: 900,
            fileModifiedTime: new Date(2025, 0, 2, 8, 30), imageFormat: 'JPEG', imageWidth: 300, imageHeight: 400,
            albumId: '5' }
  };
  function picture(id) { var fields = stored[String(id)]; return fields ? resource(fields) : null; }

  var repository = {
    categories: [main, family, empty],
    categoryCount: 3,
    category: function (id) { return [main, family, empty].filter(function (c) { return c.id === String(id); })[0] || null; },
    album: function (id) { return [holiday, marked, summer].filter(function (a) { return a.id === String(id); })[0] || null; },
    picture: function (id) { record('Repository.picture', arguments); return picture(id); }
  };

  function imageUrl(kind, id, suffix) {
    if (typeof id !== 'string') throw new TypeError('the id must be text');
    return 'http://' + host + '/%24local/' + kind + '/' + id + '/' + suffix;
  }
  var covers = ['c1', 'c2', 'c3', 'c4'];
  var images = ['n1', 'n2', 'b1', 'b2', 'f', 'o'];
  var callback = null;
  var external = {
    get Repository() { return repository; },
    get RepositoryHost() { return host; },
    get onRepositoryChange() { return callback; },
    set onRepositoryChange(value) { callback = value || null; },
    notifyAction: function () { record('notifyAction', arguments); },
    notifySelChange: function () { record('notifySelChange', arguments); },
    notifyExpandStatus: function () { record('notifyExpandStatus', arguments); },
    getAlbumCoverUrl: function (id, type) { return imageUrl('a', id, covers[type]); },
    getCustomAlbumCoverUrl: function (id, w, h) { return imageUrl('a', id, 'cc/' + w + 'x' + h); },
    getLargeAlbumCoverUrl: function (id) { return imageUrl('a', id, 'c1'); },
    getMediumAlbumCoverUrl: function (id) { return imageUrl('a', id, 'c2'); },
    getSmallAlbumCoverUrl: function (id) { return imageUrl('a', id, 'c3'); },
    getTinyAlbumCoverUrl: function (id) { return imageUrl('a', id, 'c4'); },
    getPictureImageUrl: function (id, type) { return imageUrl('p', id, images[type]); },
    getCustomPictureImageUrl: function (id, w, h) { return imageUrl('p', id, 'c1/' + w + 'x' + h); },
    getCustomPictureImageUrl2: function (id, w, h) { return imageUrl('p', id, 'c2/' + w + 'x' + h); },
    getNormalPictureImageUrl: function (id) { return imageUrl('p', id, 'n1'); },
    getSmallNormalPictureImageUrl: function (id) { return imageUrl('p', id, 'n2'); },
    getThumbnailPictureImageUrl: function (id) { return imageUrl('p', id, 'b1'); },
    getSmallThumbnailPictureImageUrl: function (id) { return imageUrl('p', id, 'b2'); },
    getFullPictureImageUrl: function (id) { return imageUrl('p', id, 'f'); },
    getOriginalPictureImageUrl: function (id) { return imageUrl('p', id, 'o'); }
  };
  Object.defineProperty(window, 'external', { value: external, configurable: true });

  // What the tests reach.
  window.__test = {
    calls: calls,
    resources: { holiday: holiday, marked: marked, summer: summer, main: main, family: family, empty: empty },
    picture: picture,
    stored: stored,
    // Changes the stored picture and tells the page as the repository would.
    change: function (id, field, value) {
      stored[id][field] = value;
      if (callback) callback({ pictureDelta: function (which) { return String(which) === id ? { type: 2 } : null; } });
    }
  };
})();
